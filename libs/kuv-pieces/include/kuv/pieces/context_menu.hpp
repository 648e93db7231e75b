// Context menus on any piece. The builder runs anew for every request,
// under a fresh owner: the previous menu's action handlers end when the
// next menu is asked for, or when the piece goes. The toolkit gets the
// builder for its native menu; the framework also prepares its own popup
// (menu rows on a cover), opened by a request event on the piece's node.
//
//   mount_piece(label(task.title) | context_menu([=](double, double) {
//       return std::vector{PieceMenuItem::command("Delete", [=] { remove(task); })};
//   }), parent);
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/pieces/menu_items.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace kuv {

// Receives the point the menu was asked for at.
using ContextMenuBuilder = std::function<std::vector<PieceMenuItem>(double x, double y)>;

std::unique_ptr<Wrapper> context_menu(ContextMenuBuilder builder);

// Mounts the inner piece under `host`, a node whose later children take no
// room, attaches the menu to it and prepares the popup in the host; answers
// the inner piece's node.
NodeId mount_context_menu(AnyPieceBox inner, std::shared_ptr<const ContextMenuBuilder> builder, NodeId host);

// Converts descriptions whose action handlers end with the current owner.
MenuModel menu_entries_scoped(const std::vector<PieceMenuItem>& items);

} // namespace kuv
