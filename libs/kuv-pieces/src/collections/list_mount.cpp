/*
 * Mounts the list node and keeps the native list in step with its rows and bound selection.
 * Mounting builds the shared state, wires handlers and driver to it, takes a first snapshot of the
 * rows, reloads, and creates the effects last. Later pushes run as main-loop jobs that hold the
 * state weakly and check the owner and the node before they touch the list. An edit made in the
 * list itself is settled by such a job, which reads the rows again if applied_ids is still set.
 */
#include "list_state.hpp"

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/tracking.hpp>

#include <algorithm>

namespace kuv::detail {

namespace {

ListProps list_props(const ListParts& parts) {
    ListProps props;
    props.row_height_tag = parts.row_height_tag;
    props.row_height = parts.row_height;
    // Read untracked, so that mounting does not subscribe the caller to the label.
    if (parts.delete_action && parts.delete_action->label) props.delete_label = parts.delete_action->label->get_untracked();
    props.activatable = static_cast<bool>(parts.on_activate);
    // An activation or selection callback, or a selection binding, is each enough to make the rows
    // selectable.
    props.selectable = parts.on_select || parts.on_activate || parts.on_select_many || parts.selection_binding;
    props.flag_a = parts.flag_a ? 1 : 0;
    props.reorderable = parts.reorder.has_value();
    // A sectioned list is not deletable, even when it has a delete action.
    props.deletable = parts.delete_action && !parts.section_of;
    props.swipeable = parts.leading_swipe || parts.trailing_swipe;
    props.native_flag = parts.native_flag.get_untracked();
    props.sectioned = static_cast<bool>(parts.section_of);
    props.flag_b = parts.flag_b ? 1 : 0;
    props.separators = parts.separators;
    return props;
}

} // namespace

ListRowsSnapshot refresh_rows(ListPieceState& state) {
    // Braced initialisers run from left to right, so the keys are refreshed before the three reads
    // that describe that refresh. Reordering the fields would break this.
    ListRowsSnapshot rows{state.rows->refresh_keys(), {}, state.rows->changed_ids(), state.rows->splices(),
                          state.rows->reload_told()};
    if (state.sectioned()) {
        rows.sections.reserve(rows.ids.size());
        for (std::size_t row = 0; row < rows.ids.size(); ++row) rows.sections.push_back(state.parts.section_of(row));
        state.section_ids = rows.sections;
    }
    return rows;
}

void post_list_job(const std::shared_ptr<ListPieceState>& state, ListJob job) {
    post_to_main([weak = std::weak_ptr<ListPieceState>(state), job = std::move(job)] {
        const auto alive = weak.lock();
        // A stale node id (its slot reused by another node) is not contained.
        if (!alive || !owner_is_alive(alive->owner) || !tree::contains(alive->node)) return;
        with_owner(alive->owner, [&] { job(alive); });
    });
}

void apply_bound_selection(const std::shared_ptr<ListPieceState>& state) {
    const auto wanted = state->parts.selection_binding->current();
    std::optional<std::uint64_t> position;
    bool reveal = false;
    if (wanted) {
        const auto ids = state->rows->ids();
        if (const auto found = std::find(ids.begin(), ids.end(), *wanted); found != ids.end()) {
            // The list is told positions, not ids: with ids 7, 9, 12 and 9 wanted, the position is
            // 1.
            position = static_cast<std::uint64_t>(found - ids.begin());
            // The request is used up only when the row is found; until then it waits for a later
            // call.
            reveal = std::exchange(state->reveal_next, false);
        }
    }
    post_list_job(state, [position, reveal](const std::shared_ptr<ListPieceState>& list) {
        // Stays empty when no row is wanted or the wanted one is absent, which clears the list's
        // selection.
        std::vector<std::uint64_t> selected;
        if (position) selected.push_back(*position);
        tree::list_update_prop(list->node, std::move(selected));
        if (position && reveal) tree::list_select_row(list->node, *position, RowReveal::ScrollIntoView, ScrollMotion::Animated);
    });
}

void settle_local_edit(const std::shared_ptr<ListPieceState>& state) {
    // Several edits before the job runs share one job.
    if (std::exchange(state->settle_posted, true)) return;
    post_list_job(state, [](const std::shared_ptr<ListPieceState>& list) {
        list->settle_posted = false;
        if (!list->applied_ids) return;  // the rows effect saw the host's change
        list->applied_ids.reset();
        list->baseline = untracked([&] { return refresh_rows(*list); });
        tree::list_reload(list->node);
        if (list->parts.selection_binding) apply_bound_selection(list);
    });
}

NodeId mount_list(NodeId parent, ListParts parts, std::shared_ptr<ListRowModel> rows) {
    // The props are taken from the parts before these are moved into the state below.
    const NodeId node = create_child(parent, "kuv.list", AnyValue::make<ListProps>(list_props(parts)));
    auto state = std::make_shared<ListPieceState>();
    state->node = node;
    state->owner = current_owner();
    state->parts = std::move(parts);
    state->rows = std::move(rows);
    state->build_scope = scope::capture();
    attach_list_handlers(state);
    tree::list_configure(node, make_list_driver(state));
    // The baseline must hold the rows before the reload, and reading them untracked keeps the
    // mount from depending on the source.
    state->baseline = untracked([&] { return refresh_rows(*state); });
    tree::list_reload(node);
    create_list_effects(state);
    return node;
}

} // namespace kuv::detail
