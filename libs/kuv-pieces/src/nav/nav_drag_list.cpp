/*
 * Builds the sidebar's list with draggable rows, headers included. The rows live in a signal that
 * feeds the list, its selection and both halves of a drop: drop_guard gives a verdict without side
 * effects, and drop_action calls the application's handler afterwards. Both choose between the
 * reorder and regroup rules by the type held in the drag setting.
 */
#include "node_piece.hpp"

#include <kuv/pieces/nav_drag_list.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/nav_sections.hpp>
#include <kuv/reactive/tracking.hpp>

namespace kuv::nav_sidebar {

namespace {

// The rule's verdict on a drop, asked before the row moves; the handler is
// called only once the list reports the move.
template <NavKey K>
std::function<MoveVerdict(std::size_t, std::size_t)> drop_guard(Signal<std::vector<NavRow<K>>> rows,
                                                                  const NavDragSetting<K>& drag) {
    if (const auto* regroup = std::get_if<NavRegroupDrag<K>>(&drag)) {
        return [refused = regroup_refused(rows, regroup->mobility)](std::size_t from, std::size_t to) {
            return refused(from, to) ? MoveVerdict::deny() : MoveVerdict::allow();
        };
    }
    return [rows, mobility = std::get<NavReorderDrag<K>>(drag).mobility](std::size_t from, std::size_t to) {
        // Read on every call, so the verdict fits the rows shown at that time, and untracked, so
        // asking creates no dependency.
        const auto model = drag_model_from_rows(rows.get_untracked());
        std::vector<std::optional<std::string>> headers;
        // plan_reorder looks only at whether a title is present, so the flags become optionals
        // that are set or not set.
        for (const bool starts : model.starts_section) headers.push_back(starts ? std::optional<std::string>("") : std::nullopt);
        // plan_reorder calls its handler on an accepted move, so it gets one that does nothing
        // here; otherwise the application would hear of the move twice.
        const auto decision = plan_reorder<K>(model.keys, headers, *mobility, [](K, K) {}, from, to);
        return decision ? MoveVerdict::allow() : MoveVerdict::deny();
    };
}

template <NavKey K>
std::function<void(std::size_t, std::size_t)> drop_action(Signal<std::vector<NavRow<K>>> rows, NavDragSetting<K> drag) {
    // The setting was taken by value, so its regroup part can be moved into the action.
    if (auto* regroup = std::get_if<NavRegroupDrag<K>>(&drag)) {
        return [action = regroup_action(rows, std::move(*regroup))](std::size_t from, std::size_t to) { action(from, to); };
    }
    return [action = reorder_action(rows, std::get<NavReorderDrag<K>>(drag).handler)](std::size_t from, std::size_t to) {
        action(from, to);
    };
}

// A header row shows its section title; an item row its cell.
template <NavKey K>
AnyPieceBox drag_row_cell(const RowSignals<NavRow<K>, std::string>& row) {
    // Whether the row is a header or an item is settled once, when the cell is built; untracked,
    // so a change in the row does not rerun the code building it.
    if (untracked([&] { return row.item.get().item.has_value(); })) return context_item_cell(row.item);
    return erase(label([item = row.item] { return item.with([](const NavRow<K>& shown) { return shown.title; }); }));
}

} // namespace

template <NavKey K>
AnyPieceBox drag_rows_list(const std::shared_ptr<SidebarState<K>>& state, NavDragSetting<K> drag,
                           std::vector<NavRow<K>> first) {
    // The signal belongs to the state's owner, so it lasts as long as that owner and not just for
    // this call.
    const auto rows = create_signal(state->owner, std::move(first));
    create_rows_follower(state, rows);
    // The selection callback holds the state weakly, so the list does not keep it alive, and a
    // choice made after it is gone does nothing.
    std::weak_ptr<SidebarState<K>> weak = state;
    auto list = List<NavRow<K>, std::string>(ListSource<NavRow<K>, std::string>([rows] { return rows.get(); }, &NavRow<K>::key),
                                             [](RowSignals<NavRow<K>, std::string> row) { return drag_row_cell<K>(row); })
                    .row_height(nav_drag_row_height)
                    .selection([selection = state->selection, rows] { return selected_row(rows.get(), selection.read()); })
                    .on_select([weak](std::string row_key) {
                        if (const auto alive = weak.lock()) choose_item(*alive, row_key);
                    })
                    .reorder(Reorder(drop_action(rows, drag)).guard(drop_guard(rows, drag)));
    return row_list_piece(state, std::move(list), "nav_reorder_list");
}

// One instantiation for each key type that nav_drag.cpp instantiates its rules for; the two sets
// have to match for this to link.
template AnyPieceBox drag_rows_list(const std::shared_ptr<SidebarState<std::string>>&, NavDragSetting<std::string>,
                                   std::vector<NavRow<std::string>>);
template AnyPieceBox drag_rows_list(const std::shared_ptr<SidebarState<std::optional<std::string>>>&,
                                   NavDragSetting<std::optional<std::string>>, std::vector<NavRow<std::optional<std::string>>>);

} // namespace kuv::nav_sidebar
