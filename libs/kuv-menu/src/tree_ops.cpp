/*
 * Forwards menu and toolbar calls to the tree that with_tree lends out.
 */
#include <kuv/core/tree_access.hpp>
#include <kuv/menu/tree_ops.hpp>

namespace kuv::tree {

void set_menu_bar(MenuModel menu_bar) {
    with_tree([&](MenuTree& tree) { tree.set_menu_bar(std::move(menu_bar)); });
}

void set_app_menu(MenuModel menu) {
    with_tree([&](MenuTree& tree) { tree.set_app_menu(std::move(menu)); });
}

void context_menu_fn(NodeId node, std::shared_ptr<const MenuBuilder> builder) {
    with_tree([&](MenuTree& tree) { tree.context_menu_fn(node, std::move(builder)); });
}

// Returns the tree's own answer; callers record the change as sent only on true.
bool set_toolbar(NodeId window, ToolbarItemChange change) {
    return with_tree([&](MenuTree& tree) { return tree.set_toolbar(window, std::move(change)); });
}

// Order matters: a position counts in the list left by the steps before it.
bool pack_header_items(NodeId window, std::vector<ToolbarOp> steps) {
    return with_tree([&](MenuTree& tree) { return tree.pack_header_items(window, std::move(steps)); });
}

} // namespace kuv::tree
