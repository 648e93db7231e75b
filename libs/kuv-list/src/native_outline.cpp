/*
 * Connects a native outline to its driver and to the tree, with rows named by RowId instead of by
 * position. Questions about structure and content go to the driver's callbacks, while cell sizes
 * and releases go to the tree under the outline's node. Building a cell uses both: the tree
 * decides whether to build, rebind or stop, and the driver's row builder supplies new content. The
 * closures share ownership of the driver, so it lives as long as the configuration.
 */
#include "list_private.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/list/native_outline.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>

namespace kuv {

namespace {

using SharedDriver = std::shared_ptr<OutlineDriver>;
using detail::required;

// Asks the tree what to do with the cell, does it, then measures the row. The native handle is
// moved into the request, so later steps use request.cell.
void build_outline_cell(NodeId outline, const OutlineDriver& driver, RowId row, NativeHandle cell) {
    CellRequest request = tree::outline_cell(outline, row, std::move(cell));
    switch (request.answer) {
    // Leaves before the effects and the measurement, so a stopped request changes nothing further
    // here.
    case CellRequest::Answer::Stop: return;
    case CellRequest::Answer::Rebind:
        if (request.rebind) (*request.rebind)(row);
        // Drops the rebind callback, and whatever it captured, before effects run and the tree is
        // entered.
        request.rebind.reset();
        break;
    case CellRequest::Answer::Build:
        // The row builder runs first, as an argument, and its result is then bound to the row and
        // cell in the tree.
        tree::outline_bind_cell(outline, row, request.cell, required(driver.row_builder)(row, request.cell));
        break;
    }
    // Pending effects may still change the cell's content, so they run before the row is measured.
    // In the other order the stored size could be that of the content before the change.
    drain_effects();
    with_tree([&](ListTree& tree) { tree.outline_measure_row(outline, row); });
}

void add_cell_entries(NativeOutlineConfig& config, NodeId outline, const SharedDriver& driver) {
    config.build_cell = [outline, driver](RowId row, NativeHandle cell) {
        build_outline_cell(outline, *driver, row, std::move(cell));
    };
    // A refresh releases the tree's record of the cell; nothing is rebuilt here.
    config.refresh_cell = [outline](RowId cell) {
        with_tree([&](ListTree& tree) { tree.outline_release_cell(outline, cell); });
    };
    config.store_cell_size = [outline](RowId cell, double size) {
        with_tree([&](ListTree& tree) { tree.outline_measure_row_at_width(outline, cell, size); });
    };
    config.store_cell_sizes = [outline](RowId cell, double width, double height) {
        with_tree([&](ListTree& tree) { tree.outline_size_row(outline, cell, width, height); });
    };
    // The width argument is ignored, and the height held by the tree is returned.
    config.cached_cell_size = [outline](RowId cell, double) {
        return with_tree([&](ListTree& tree) { return tree.outline_row_height(outline, cell); });
    };
}

} // namespace

NativeOutlineConfig OutlineDriver::native_config(NodeId outline, std::shared_ptr<OutlineDriver> driver) {
    NativeOutlineConfig config;
    // The closures look up their callback on each call instead of copying it now. Most are
    // installed even if the driver lacks the callback, and calling such an entry panics. The menu,
    // optional record and move entries are left unset instead. An empty parent is passed through
    // unchanged.
    config.child_count = [driver](std::optional<RowId> parent) { return required(driver->child_count)(parent); };
    config.child_at = [driver](std::optional<RowId> parent, std::uint64_t n) {
        return required(driver->child_at)(parent, n);
    };
    config.row_query = [driver](RowId row, std::uint64_t first, std::uint64_t second) {
        return required(driver->row_query)(row, first, second);
    };
    config.second_row_query = [driver](RowId row, std::uint64_t first, std::uint64_t second) {
        return required(driver->second_row_query)(row, first, second);
    };
    config.row_predicate = [driver](RowId row) { return required(driver->row_predicate)(row); };
    config.can_expand = [driver](RowId row) { return required(driver->can_expand)(row); };
    config.is_section = [driver](RowId row) { return required(driver->is_section)(row); };
    config.is_expanded = [driver](RowId row) { return required(driver->is_expanded)(row); };
    config.row_text = [driver](RowId row) { return required(driver->row_text)(row); };
    if (driver->row_menu) config.row_menu = [driver](RowId row) { return required(driver->row_menu)(row); };
    // Copied once: changing the driver's setting later does not reach this configuration.
    config.multiple_selection = driver->multiple_selection;
    add_cell_entries(config, outline, driver);
    config.row_list = [driver](RowId row, std::uint64_t word) { return required(driver->row_list)(row, word); };
    // The driver writes its answer into the caller's value instead of returning one.
    if (driver->optional_record)
        config.optional_record = [driver](AnyValue& out) { required(driver->optional_record)(out); };
    // Guard and handler are one optional pair, so the native outline gets both entries or neither.
    if (driver->move) {
        config.move_guard = [driver](RowId row, std::optional<RowId> parent, std::uint64_t index, std::uint64_t word) {
            return required(driver->move).guard(row, parent, index, word);
        };
        config.move_handler = [driver](RowId row, std::optional<RowId> parent, std::uint64_t index, std::uint64_t word) {
            required(driver->move).handler(row, parent, index, word);
        };
    }
    return config;
}

} // namespace kuv
