// The Tree piece's native outline: the props, the outline configuration
// through which the view pulls rows, and the node handler for expansion,
// moves and selection.
#include "tree_state.hpp"

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/outline_driver.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/pieces/tree_model.hpp>
#include <kuv/reactive/tracking.hpp>
#include <kuv/spec/list_props.hpp>


namespace kuv::detail {

namespace {

TreeProps tree_props(const TreeParts& parts) {
    TreeProps props;
    props.row_height_tag = parts.row_height_tag;
    props.row_height = parts.row_height;
    // The tag keeps a given indent of 0 apart from none: an indent of 0 gives tag 1 and value 0,
    // none gives 0 and 0.
    props.indent_tag = parts.indent ? 1 : 0;
    props.indent = parts.indent.value_or(0);
    props.sections = parts.sections;
    props.selectable = parts.selected || parts.on_select;
    props.sections_optional = parts.sections_optional;
    props.movable = parts.movable;
    return props;
}

// Sections that are required ask for the stricter capability. Optional ones are content with a
// plain native tree.
bool outline_is_native(const TreeParts& parts) {
    const Cap asked = parts.sections && !parts.sections_optional ? Cap::TreeSections : Cap::Tree;
    return tree::capability(asked) == SupportLevel::Native;
}

// With the host's signal only that set is changed, and the expanded watcher then tells the
// outline. Without it, the change goes into expanded_ids and is sent to the outline directly.
void on_row_expanded(TreePieceState& state, const ev::TreeRowExpanded& row) {
    const auto key = state.model->map_item(row.row);
    if (!key) return;
    if (state.parts.expanded) {
        auto keys = state.parts.expanded->get_untracked();
        // An event that matches the known state stops here, so on_toggle is not called again for
        // it.
        if (keys.contains(*key) == row.expanded) return;
        row.expanded ? (void)keys.insert(*key) : (void)keys.erase(*key);
        state.parts.expanded->set(std::move(keys));
    } else {
        if (state.expanded_ids.contains(row.row) == row.expanded) return;
        row.expanded ? (void)state.expanded_ids.insert(row.row) : (void)state.expanded_ids.erase(row.row);
        tree::set_tree_row_expanded(state.node, row.row, row.expanded);
    }
    if (state.parts.on_toggle) state.parts.on_toggle(*key, row.expanded);
}

} // namespace

// Shared by the native outline and the fallback. The expansion test is passed in because the two
// keep their open rows in different places; everything else is answered from the tree's state.
std::shared_ptr<OutlineDriver> make_outline_driver(const std::shared_ptr<TreePieceState>& state,
                                                   OutlineDriver::RowPredicate is_expanded) {
    auto driver = std::make_shared<OutlineDriver>();
    driver->fixed_row_height = fixed_row_height(state->parts.row_height_tag, state->parts.row_height);
    driver->child_count = [state](std::optional<RowId> parent) { return state->child_count(parent); };
    driver->child_at = [state](std::optional<RowId> parent, std::uint64_t n) { return state->child_at(parent, n); };
    driver->can_expand = [state](RowId row) { return state->can_expand(row); };
    driver->is_section = [state](RowId row) { return state->is_section(row); };
    driver->is_expanded = std::move(is_expanded);
    driver->row_text = [state](RowId row) {
        const auto key = state->model->map_item(row);
        return key && state->parts.row_text ? state->parts.row_text(*key) : std::string();
    };
    // A linear search in index order, in which the first match wins. The order is copied out
    // first, so the host's functions are not called inside with_index.
    driver->id_of_key = [state](std::string_view element_id) -> std::optional<RowId> {
        if (!state->parts.row_element_id) return std::nullopt;
        std::vector<std::uint64_t> order;
        state->model->with_index([&](const TreeIndex& index) { order = index.order(); });
        for (const std::uint64_t id : order) {
            const auto key = state->model->map_item(id);
            if (key && (*state->parts.row_element_id)(*key) == element_id) return id;
        }
        return std::nullopt;
    };
    driver->row_builder = [state](RowId row, NodeId cell) {
        // Each cell's content is built under an owner of its own, which is returned with the
        // rebind function so that the cell can be ended separately.
        const Owner owner = create_owner();
        auto rebind = with_owner(owner, [&] { return state->model->build(row, cell, nullptr); });
        return CellContent{owner, std::move(rebind)};
    };
    driver->row_list = [](RowId, std::uint64_t) { return std::vector<AnyValue>{}; };
    // Left unset without a menu function, because row_menu calls it unchecked.
    if (state->parts.context_menu) driver->row_menu = [state](RowId row) { return state->row_menu(row); };
    driver->multiple_selection = state->parts.multiple_selection;
    if (state->parts.movable) {
        // The first function answers whether a move is refused, the second carries it out.
        driver->move = OutlineDriver::Move{
            [state](RowId row, std::optional<RowId> parent, std::uint64_t position, std::uint64_t further) {
                return move_refused(*state, row, parent, position, further);
            },
            [state](RowId row, std::optional<RowId> parent, std::uint64_t position, std::uint64_t further) {
                // Asked again, as the items may have changed since the earlier answer.
                if (move_refused(*state, row, parent, position, further)) return;
                // The rows are not moved here. The event leads to report_move, and it is for the
                // host to change its items.
                post_event(state->node, ev::TreeRowMoved{parent, position, further, row});
            }};
    }
    return driver;
}

NodeId mount_tree(NodeId parent, TreeParts parts, std::shared_ptr<TreeRowModel> model) {
    auto state = std::make_shared<TreePieceState>();
    state->owner = current_owner();
    state->model = std::move(model);
    // Must be read before the parts are moved away on the next line.
    const bool native = outline_is_native(parts);
    state->parts = std::move(parts);
    if (state->parts.context_menu) {
        // row_menu leaves the last menu's owner alive until the next menu is built, so the final
        // one is disposed of with the mount. The weak pointer keeps this cleanup from extending
        // the state's life.
        on_cleanup(current_owner(), [weak = std::weak_ptr<TreePieceState>(state)] {
            const auto alive = weak.lock();
            if (!alive) return;
            if (auto last = std::exchange(alive->menu_owner, std::nullopt)) dispose_owner(*last);
        });
    }
    // What is set up above serves both forms; the fallback creates its own node, handlers and
    // effects.
    if (!native) return mount_tree_fallback(parent, state);

    state->node = create_child(parent, "kuv.tree", AnyValue::make<TreeProps>(tree_props(state->parts)));
    attach_node_handler(state->node, [state](const Value& event) {
        if (const auto* expanded = event.get<ev::TreeRowExpanded>()) {
            on_row_expanded(*state, *expanded);
        } else if (const auto* moved = event.get<ev::TreeRowMoved>()) {
            report_move(*state, *moved);
        } else if (const auto* selection = event.get<ev::SelectionChanged>()) {
            // Section rows are dropped from the keys the host receives.
            if (state->parts.on_select) state->parts.on_select(state->keys_of(selection->keys, true));
        }
    });
    // The order matters from here: the driver must be in place and the model built before the
    // reload, since the view pulls its rows through them. Expansion and selection follow, as they
    // refer to loaded rows.
    tree::outline_configure(state->node,
                            make_outline_driver(state, [state](RowId row) { return state->expanded_ids.contains(row); }));
    untracked([&] { state->model->rebuild(); });
    tree::outline_reload(state->node);
    untracked([&] {
        reexpand(*state);
        send_selection(*state);
    });
    // Created last, because the effects skip the work of their first run and rely on the mount
    // having done it.
    create_tree_effects(state);
    return state->node;
}

} // namespace kuv::detail
