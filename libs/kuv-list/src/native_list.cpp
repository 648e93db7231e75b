/*
 * Translates between a native list, which speaks in display positions, and a driver, whose
 * callbacks take row indexes. native_config() fills a configuration with closures that share one
 * ListSource, so the driver and the display index live as long as the closures do. Optional
 * entries are installed only for features the driver has at that moment, and several of them check
 * again through required() when called. Cell entries go to the tree, while reorder, delete and
 * swipe entries first map the position to a row and turn away positions that have none.
 */
#include "list_private.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/list/list_tree.hpp>
#include <kuv/list/native_list.hpp>

namespace kuv {

namespace {

using detail::ListSource;
using detail::required;

// The row at a display position that a guard or handler may see.
std::optional<std::uint64_t> guarded_row(const ListSource& source, std::uint64_t position) {
    if (!source.rows) return position;
    return detail::row_at(*source.rows, position);
}

// Needs a display index: the entries that use it are installed only when source.rows is set.
bool entry_is(const ListSource& source, std::uint64_t position, EntryKind kind) {
    return source.rows->entry_at(position).kind == kind;
}

// The two build entries differ only in the last argument, which decides whether the measured size
// is handed back to the tree. The size entries capture just the node and look the tree up on each
// call.
void add_cell_entries(NativeListConfig& config, const ListSource& source) {
    config.build_cell = [source](std::uint64_t position, NativeHandle cell) {
        detail::build_list_cell(source, position, std::move(cell), false);
    };
    config.build_cell_sized = [source](std::uint64_t position, NativeHandle cell) {
        detail::build_list_cell(source, position, std::move(cell), true);
    };
    const NodeId list = source.list;
    config.forget_cell_size = [list](CellKey cell) { with_tree([&](ListTree& tree) { tree.list_release_cell(list, cell); }); };
    // The native list lets go of cells from inside its own callbacks, which
    // may run while the tree is in use.
    config.release_cell = [list](CellKey cell) {
        run_or_defer([list, cell] { with_tree([&](ListTree& tree) { tree.list_remove_cell(list, cell); }); });
    };
    config.store_cell_size = [list](CellKey cell, double size) {
        with_tree([&](ListTree& tree) { tree.list_measure_row_at_width(list, cell, size); });
    };
    // The second argument is ignored: the height comes from what the tree holds for the cell.
    config.cached_cell_size = [list](CellKey cell, double) {
        return with_tree([&](ListTree& tree) { return tree.list_row_height(list, cell); });
    };
}

void add_visible_range_entries(NativeListConfig& config, const ListSource& source) {
    // One record shared by the three closures below, so a refresh request sees what the last
    // report stored. Copies of the configuration share it too.
    auto state = std::make_shared<detail::VisibleRange>();
    if (source.driver->report_visible_range) {
        // The middle argument is not passed on; the report uses only the position and the real
        // value.
        config.report_anchor = [source, state](std::uint64_t position, std::uint64_t, double real) {
            detail::report_anchor(source, *state, position, real);
        };
        config.report_visible_range = [source, state](std::uint64_t first, std::uint64_t last, double real) {
            detail::report_visible_range(source, *state, first, last, real);
        };
    }
    if (source.driver->report_refresh)
        config.request_refresh = [list = source.list, state] { detail::request_refresh(list, *state); };
}

// A drag works in display positions and keeps the row inside its section.
void add_reorder_entries(NativeListConfig& config, const ListSource& source) {
    // Answers the display position where the dragged row may land, or -1 to refuse. The driver is
    // asked in row indexes and its answer is shifted back. In a section at positions 5 to 6 with
    // offset 3, a drag from 5 proposed at 9 is clamped to 6, and the driver sees rows 2 and 3. Its
    // answer 3 becomes 6 and is accepted, while 1 becomes 4 and is refused.
    config.reorder_target = [source](std::uint64_t from, std::uint64_t proposed) -> std::int64_t {
        const auto& reorder = required(source.driver->reorder);
        if (!source.rows) return reorder.target(from, proposed);
        const auto range = source.rows->section_range(from);
        // Headers and decorations have no section range, so they cannot be dragged.
        if (!range) return -1;
        const std::uint64_t target = detail::clamp_into_section(proposed, *range);
        const std::int64_t answer = reorder.target(from - range->offset, target - range->offset);
        // A negative answer must be caught before the cast to unsigned, which would turn it into a
        // huge position.
        if (answer < 0) return -1;
        const std::uint64_t landed = range->offset + static_cast<std::uint64_t>(answer);
        return landed >= range->first && landed <= range->last ? static_cast<std::int64_t>(landed) : -1;
    };
    config.reorder_move = [source](std::uint64_t from, std::uint64_t to) {
        const auto& reorder = required(source.driver->reorder);
        if (!source.rows) {
            reorder.move(from, to);
            return;
        }
        const auto range = source.rows->section_range(from);
        if (!range) return;
        // The target is clamped again here, so a drop beyond the section ends at its nearest edge
        // whatever position the native list passes.
        reorder.move(from - range->offset, detail::clamp_into_section(to, *range) - range->offset);
        // A move keeps the row count, and the index compares only counts, so it has to be told
        // that the order changed.
        source.rows->set_dirty();
    };
}

void add_delete_entries(NativeListConfig& config, const ListSource& source) {
    config.can_delete = [source](std::uint64_t position) {
        // The row is checked first: a header or decoration answers false without the driver being
        // asked. A guard that answers true allows the deletion.
        const auto row = guarded_row(source, position);
        return row && required(source.driver->deletion).guard(*row);
    };
    config.delete_row = [source](std::uint64_t position) {
        if (const auto row = guarded_row(source, position)) required(source.driver->deletion).handler(*row);
    };
}

void add_swipe_entries(NativeListConfig& config, const ListSource& source) {
    config.swipe_offer = [source](std::uint64_t position, SwipeEdge edge) {
        const auto row = guarded_row(source, position);
        // An empty offer means no swipe actions for this position, which is also the answer for
        // headers and decorations.
        return row ? required(source.driver->swipe).offer(*row, edge) : std::vector<SwipeAction>{};
    };
    config.swipe_press = [source](std::uint64_t position, SwipeEdge edge, std::uint64_t action) {
        if (const auto row = guarded_row(source, position)) required(source.driver->swipe).press(*row, edge, action);
    };
}

} // namespace

NativeListConfig ListDriver::native_config(NodeId list, std::shared_ptr<ListDriver> driver,
                                           std::shared_ptr<ListRows> rows) {
    const ListSource source{list, std::move(driver), std::move(rows)};
    // Read through source because the driver parameter has just been moved from. The settings
    // choose which entries exist; a feature added to the driver later gets no entry in this
    // configuration.
    const ListDriver& settings = *source.driver;
    NativeListConfig config;
    // With an index the count includes headers and decorations; otherwise it is the plain row
    // count.
    config.count = [source] { return source.rows ? source.rows->len() : source.driver->row_count(); };
    config.entry_key = [source](std::uint64_t position) {
        return detail::entry_key(*source.driver, source.rows.get(), position);
    };
    add_cell_entries(config, source);
    add_visible_range_entries(config, source);
    // Without decorations the entry stays unset, and so do the header entries below for a list
    // without sections.
    if (source.rows && DecorationFlags::of(settings).any())
        config.is_decoration = [source](std::uint64_t p) { return entry_is(source, p, EntryKind::Decoration); };
    if (source.rows && settings.sections) {
        config.is_section_header = [source](std::uint64_t p) { return entry_is(source, p, EntryKind::SectionHeader); };
        config.header_above = [source](std::uint64_t p) { return source.rows->header_above(p); };
        config.build_pinned_header = [source](std::uint64_t header, NativeHandle cell) {
            return detail::build_pinned_header(source, header, std::move(cell));
        };
    }
    if (settings.empty_builder)
        config.build_empty_view = [source](NativeHandle cell) { return detail::build_empty_view(source, std::move(cell)); };
    if (settings.reorder) add_reorder_entries(config, source);
    // A sectioned list offers no native delete.
    if (settings.deletion && !settings.sections) add_delete_entries(config, source);
    if (settings.swipe) add_swipe_entries(config, source);
    return config;
}

} // namespace kuv
