// The tree's menu and toolbar operations, each one guarded access followed by
// the pump epilogue: the application menu, the launcher menu bar, menus built
// on demand for a node, and the header-bar steps and item changes of window
// toolbars.
#pragma once

#include <kuv/menu/menu_tree.hpp>

#include <memory>
#include <vector>

namespace kuv::tree {

void set_menu_bar(MenuModel menu_bar);
void set_app_menu(MenuModel menu);
void context_menu_fn(NodeId node, std::shared_ptr<const MenuBuilder> builder);
bool set_toolbar(NodeId window, ToolbarItemChange change);
bool pack_header_items(NodeId window, std::vector<ToolbarOp> steps);

} // namespace kuv::tree
