// The sidebar's sectioned row list: the display rows in a List whose
// sections are the sidebar's, each header (keyed "header:{}") above the
// items of its section (keyed "item:{}"), every row 32 points high. Items
// show their icon in a fixed 20 by 20 frame, their title and their badge.
// The sidebar's user may leave sections out by their header's text (the
// header row's key without "header:"): their header and items go.
//
//   auto sidebar = std::move(sidebar).sectioned(kuv::NavSections<std::string>{
//       [=] { return collapsed.get(); }});
#pragma once

#include <kuv/pieces/nav_rows.hpp>
#include <kuv/pieces/nav_selection.hpp>
#include <kuv/reactive/signal.hpp>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

template <NavKey K>
struct NavSections {
    // Sections to leave out, read tracked; none leaves every section in.
    std::function<std::set<std::string>()> hidden;
};

inline constexpr double nav_section_row_height = 32.0;

namespace nav_sidebar {

// The text that names a header row's section; empty for an item row.
std::string_view section_text(std::string_view header_key);

// Keeps `rows` equal to the display rows of the items: an effect under the
// current owner that replaces them only when they differ, so an unchanged
// evaluation notifies nobody.
template <NavKey K>
void create_rows_follower(const std::shared_ptr<SidebarState<K>>& state, Signal<std::vector<NavRow<K>>> rows);

// A row of a row list was chosen: its item (an "item:{}" row) is chosen in
// the sidebar; a header row does nothing.
template <NavKey K>
void choose_item(const SidebarState<K>& state, std::string_view row_key);

// The position of the selected item's row among `rows`, if it is there.
template <NavKey K>
std::vector<std::size_t> selected_row(const std::vector<NavRow<K>>& rows, const K& selection);

// The items the list shows: those outside any section, and those of the
// shown sections.
template <NavKey K>
std::vector<NavRow<K>> listed_items(const std::vector<NavRow<K>>& rows, const std::set<std::string>& shown);

// The cell of an item row: icon, title and badge, following the row.
template <NavKey K>
AnyPieceBox row_cell_piece(Signal<NavRow<K>> row);
// The cell of an item row in a row list, with the item's context menu.
template <NavKey K>
AnyPieceBox context_item_cell(Signal<NavRow<K>> row);
// The row's icon (in its tint) in a fixed 20 by 20 frame.
template <NavKey K>
AnyPieceBox fixed_size_row_piece(Signal<NavRow<K>> row);

// Under the current owner: the list of the sidebar's display rows, starting
// from `first` (evaluated untracked by the mount), with its two effects:
// one re-derives the rows and keeps them only when they differ; one keeps
// the set of shown sections. Choosing an item chooses it in the sidebar;
// the sidebar's selection shows in the list.
template <NavKey K>
AnyPieceBox sectioned_rows(const std::shared_ptr<SidebarState<K>>& state, NavSections<K> sections,
                           std::vector<NavRow<K>> first);

} // namespace nav_sidebar

} // namespace kuv
