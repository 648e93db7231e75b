/*
 * Keeps what menu and toolbar calls leave behind when no menu is drawn: item names go to
 * m_element_id_names and menu builders to m_menus, keyed by node. menu_provider_at finds a builder
 * by climbing from a node through its parents.
 */
#include <kuv/tree/testing/headless_tree.hpp>

namespace kuv::testing {

void HeadlessTree::set_app_menu(MenuModel menu) {
    note("set_app_menu");
    m_element_id_names.add_menu(menu);
}

void HeadlessTree::set_menu_bar(MenuModel) { note("set_menu_bar"); }

// As on a desktop tree, a menu goes only where a native view shows the node.
void HeadlessTree::context_menu(NodeId node_id, MenuModel menu) {
    note("context_menu");
    if (m_nodes.native_roots(node_id).empty()) return;
    m_element_id_names.add_menu(menu);
}

void HeadlessTree::context_menu_fn(NodeId node_id, std::shared_ptr<const MenuBuilder> builder) {
    note("context_menu_fn");
    if (live(node_id)) m_menus[node_id] = std::move(builder);
}

// Shares m_menus with context_menu_fn, so whichever is set last on a node replaces the other.
void HeadlessTree::set_button_menu(NodeId node_id, std::shared_ptr<const MenuBuilder> builder) {
    note("set_button_menu");
    if (live(node_id)) m_menus[node_id] = std::move(builder);
}

std::shared_ptr<const MenuBuilder> HeadlessTree::menu_provider_at(NodeId node_id) {
    note("menu_provider_at");
    for (Node* at = live(node_id); at;) {
        // node_id moves up together with `at`, so the nearest node with a builder wins, the
        // starting node included.
        if (auto menu = m_menus.find(node_id); menu != m_menus.end()) return menu->second;
        if (!at->parent) break;
        node_id = *at->parent;
        at = live(node_id);
    }
    return nullptr;
}

// Without a window to show them in, the items are only named.
bool HeadlessTree::pack_header_items(NodeId window, std::vector<ToolbarOp> steps) {
    note("pack_header_items");
    if (const Node* found = live(window); found && found->has_native_view()) m_element_id_names.add_header_items(steps);
    return false;
}

bool HeadlessTree::set_toolbar(NodeId, ToolbarItemChange) { note("set_toolbar"); return false; }

} // namespace kuv::testing
