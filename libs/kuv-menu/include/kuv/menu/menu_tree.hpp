// The menus-and-toolbars role of the installed UI tree: the application's
// menus, the launcher menu, menus attached to nodes, and the header-bar
// toolbars of windows. The rules of every tree role are in
// kuv/core/node_tree.hpp.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/menu/menu.hpp>
#include <kuv/menu/toolbar.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace kuv {

// Builds a node's menu on demand, given the point it was asked for at.
using MenuBuilder = std::function<MenuModel(ev::Point at)>;

class MenuTree {
public:
    virtual ~MenuTree() = default;

    virtual void set_app_menu(MenuModel menu) = 0;
    // The launcher (dock) menu.
    virtual void set_menu_bar(MenuModel menu) = 0;

    // Menus of a node's subtree: a fixed one, one built on demand, a button's.
    virtual void context_menu(NodeId node, MenuModel menu) = 0;
    virtual void context_menu_fn(NodeId node, std::shared_ptr<const MenuBuilder> builder) = 0;
    virtual void set_button_menu(NodeId node, std::shared_ptr<const MenuBuilder> builder) = 0;
    // The nearest builder from the node up its ancestors: button menus first,
    // then context menus.
    virtual std::shared_ptr<const MenuBuilder> menu_provider_at(NodeId node) = 0;

    // A window's header bar: structural steps in order (true when the node's
    // native view lies in a window), and a change of one shown item (false
    // when the node owns no native view).
    virtual bool pack_header_items(NodeId window, std::vector<ToolbarOp> steps) = 0;
    virtual bool set_toolbar(NodeId window, ToolbarItemChange change) = 0;
};

} // namespace kuv
