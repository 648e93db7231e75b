// Menus the framework draws itself (a context menu's popup): every entry of
// a menu model becomes a row piece, submenus expanded below their titles
// and indented by their depth, on a rounded card at an anchor over a
// transparent layer that closes the menu. A tap on a row closes the popup
// and dispatches the row's action, as a native menu does.
//
//   mount_piece(Piece<MenuPopover>(render_menu(entries, popup, x, y)), cover_node);
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/menu/menu.hpp>
#include <kuv/pieces/behaviours.hpp>

#include <cstdint>
#include <vector>

namespace kuv {

// Every row is this wide, its padding included, and so is the card.
inline constexpr double menu_row_width = 220;

// Appends one row per item, submenu title and separator, depth first;
// `counter` numbers the items, so that rows without an id of their own are
// identified as "kuv_menu_item:<n>".
void render_menu_rows(const MenuModel& entries, std::uint64_t& counter, const PopupSignal& popup,
                      std::vector<AnyPieceBox>& rows, double indent);

struct MenuPopover {
    AnyPieceBox closing_layer;
    AnyPieceBox card;
    double x = 0, y = 0;  // in the popover's own coordinates; the card is kept inside
    NodeId mount(NodeId parent) &&;
};

MenuPopover render_menu(const MenuModel& entries, const PopupSignal& popup, double x, double y);

} // namespace kuv
