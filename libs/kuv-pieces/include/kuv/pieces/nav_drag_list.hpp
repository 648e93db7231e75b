// The sidebar's own row list for toolkits that reorder a navigation list
// only in part: the display rows (section headers and items) in a List,
// 36 points a row, whose rows the user drags under the sidebar's drag rules.
// A refused drop moves nothing; an allowed one reaches the drag setting's
// handler, whose change of the items then moves the row.
#pragma once

#include <kuv/pieces/nav_drag.hpp>
#include <kuv/pieces/nav_selection.hpp>

#include <memory>
#include <vector>

namespace kuv {

inline constexpr double nav_drag_row_height = 36.0;

namespace nav_sidebar {

// Under the current owner: the list, starting from `first` (evaluated
// untracked by the mount), and the effect that re-derives its rows.
// Choosing an item chooses it in the sidebar; the sidebar's selection shows
// in the list.
template <NavKey K>
AnyPieceBox drag_rows_list(const std::shared_ptr<SidebarState<K>>& state, NavDragSetting<K> drag,
                           std::vector<NavRow<K>> first);

} // namespace nav_sidebar

} // namespace kuv
