// The List's effects: the rows follow the source by splices or a reload,
// host signals reach the native list, and the host's selection is pushed to
// it. Selections and scroll requests go out as main-thread jobs, after the
// drain that applied the rows they refer to.
#include "list_state.hpp"

#include <kuv/list/list_ops.hpp>
#include <kuv/list/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/tracking.hpp>

namespace kuv::detail {

namespace {

RowSet row_set(const ListPieceState& state, const ListRowsSnapshot& rows) {
    RowSet set{rows.ids, std::nullopt};
    if (state.sectioned()) set.sections = std::span<const std::uint64_t>(rows.sections);
    return set;
}

ChangedRows changed_rows(const ListRowsSnapshot& rows) {
    return rows.changed ? ChangedRows::only(*rows.changed) : ChangedRows::every();
}

// The change the source told goes on as it is, and one it told too long
// reloads; without one, with sections, whose headers it does not describe,
// or when the list empties or fills, the rows are compared.
RowUpdateResult update_native_rows(const ListPieceState& list, const ListRowsSnapshot& old) {
    const ListRowsSnapshot& rows = list.baseline;
    const bool as_told = !list.sectioned() && !old.ids.empty() && !rows.ids.empty();
    if (rows.reload && as_told) return list_reload_rows(list.node, changed_rows(rows));
    if (rows.splices && as_told) return list_apply_told_splices(list.node, *rows.splices, changed_rows(rows));
    return list_diff_and_apply(list.node, row_set(list, old), row_set(list, rows), changed_rows(rows));
}

bool pinned_to_end(const ListPieceState& state) {
    if (!state.parts.stick_to_end) return false;
    return state.auto_scrolling || !state.distance_to_end || !(*state.distance_to_end > *state.parts.stick_to_end);
}

// The rows are new; `applied` is what a local move or delete left, if any.
void follow_rows(const std::shared_ptr<ListPieceState>& state, ListRowsSnapshot rows,
                 std::optional<std::vector<std::uint64_t>> applied) {
    ListPieceState& list = *state;
    const bool emptied_with_view = list.parts.empty && rows.ids.empty();
    const bool already_applied = applied && *applied == rows.ids && !emptied_with_view;
    ListRowsSnapshot old = std::exchange(list.baseline, std::move(rows));
    if (old.ids.size() != list.baseline.ids.size()) list.end_armed = true;
    if (!applied) {
        const RowUpdateResult result = update_native_rows(list, old);
        if (pinned_to_end(list)) {
            list.auto_scrolling = true;
            tree::list_scroll_to_end(list.node,
                                     result.code != RowUpdate::Nothing ? ScrollMotion::Animated : ScrollMotion::Instant);
        }
        if (list.parts.selection_binding) apply_bound_selection(state);
    } else if (!already_applied) {
        list_reload_rows(list.node, changed_rows(list.baseline));
        if (list.parts.selection_binding) apply_bound_selection(state);
    }
    if (list.parts.selection) push_host_selection(state);
}

void create_list_rows_effect(const std::shared_ptr<ListPieceState>& state) {
    create_effect(
        [state, first = true]() mutable {
            ListRowsSnapshot rows = refresh_rows(*state);
            if (std::exchange(first, false)) return;  // the mount reloaded with these rows
            untracked([&] { follow_rows(state, std::move(rows), std::exchange(state->applied_ids, std::nullopt)); });
        },
        1);
}

void create_list_trigger_effect(const std::shared_ptr<ListPieceState>& state) {
    create_effect(
        [state, first = true]() mutable {
            state->parts.track_scroll_to_end_trigger();
            if (std::exchange(first, false)) return;
            untracked([&] {
                if (state->parts.stick_to_end) state->auto_scrolling = true;
                tree::list_scroll_to_end(state->node, ScrollMotion::Animated);
            });
        },
        1);
}

void create_list_scroll_request_effect(const std::shared_ptr<ListPieceState>& state) {
    create_effect(
        [state, first = true]() mutable {
            const auto request = state->parts.scroll_request->request();
            if (std::exchange(first, false) || !request) return;
            untracked([&] {
                post_list_job(state, [target = *request](const std::shared_ptr<ListPieceState>& list) {
                    tree::list_select_row(list->node, target.row, target.reveal, target.motion);
                });
                state->parts.scroll_request->consumed();
            });
        },
        1);
}

// The value at mount went out in the props; every later read is sent, equal
// or not.
void create_list_flag_effect(const std::shared_ptr<ListPieceState>& state) {
    create_effect(
        [state, first = true]() mutable {
            const bool on = state->parts.native_flag.get();
            if (std::exchange(first, false)) return;
            untracked([&] { tree::list_set_option(state->node, on ? 1 : 0); });
        },
        1);
}

void create_list_selection_binding_effect(const std::shared_ptr<ListPieceState>& state) {
    create_effect(
        [state, last = std::optional<std::optional<std::uint64_t>>(), first_processed = true]() mutable {
            const std::optional<std::uint64_t> now = state->parts.selection_binding->current();
            if (last && *last == now) return;
            last = now;
            untracked([&] {
                const bool first = std::exchange(first_processed, false);
                const auto pending = std::exchange(state->pending_selection, std::nullopt);
                // The user's own choice echoed back is not scrolled to.
                const bool echoed = pending && *pending && now && **pending == *now;
                state->reveal_next = !first && now && !echoed;
                apply_bound_selection(state);
            });
        },
        1);
}

void create_list_selection_effect(const std::shared_ptr<ListPieceState>& state) {
    create_effect(
        [state] {
            const std::vector<std::size_t> rows = state->parts.selection();
            state->host_selection.assign(rows.begin(), rows.end());
            untracked([&] { push_host_selection(state); });
        },
        1);
}

} // namespace

// Positions alone do not name a selection: a row inserted above the selected
// one moves the native list's selection with that row while the host still
// answers the same position. So the host's last positions are sent again
// whenever the rows change, and the job compares the rows they hold once the
// drain has applied the new rows. A single row newly selected, or moved by
// the change (a new item sorted in, an edit that sorts it elsewhere), is
// brought into view; the same row at the same place pushed again is not, so
// a list the user scrolled stays where it is. What the mount found is not
// scrolled to either.
void push_host_selection(const std::shared_ptr<ListPieceState>& state) {
    post_list_job(state, [](const std::shared_ptr<ListPieceState>& list) {
        PushedSelection now{list->host_selection, {}};
        for (const std::uint64_t position : now.positions) now.ids.push_back(list->rows->id_at(position));
        if (list->pushed_selection == now) return;
        list->pushed_selection = now;
        tree::list_update_prop(list->node, list->host_selection);
        const bool reveal = now.positions.size() == 1 && list->shown_selection && *list->shown_selection != now;
        list->shown_selection = std::move(now);
        if (reveal)
            tree::list_select_row(list->node, list->host_selection.front(), RowReveal::ScrollIntoView, ScrollMotion::Animated);
    });
}

void create_list_effects(const std::shared_ptr<ListPieceState>& state) {
    const ListParts& parts = state->parts;
    create_list_rows_effect(state);
    if (parts.track_scroll_to_end_trigger) create_list_trigger_effect(state);
    if (parts.scroll_request) create_list_scroll_request_effect(state);
    if (parts.native_flag.is_reactive()) create_list_flag_effect(state);
    if (parts.selection_binding) create_list_selection_binding_effect(state);
    if (parts.selection) create_list_selection_effect(state);
}

} // namespace kuv::detail
