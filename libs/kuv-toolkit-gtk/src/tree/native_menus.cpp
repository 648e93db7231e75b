// Menus of nodes are kept for the menu library to build on demand; the
// application menu, the launcher menu and header-bar toolbars are not built
// yet.
#include <kuv/toolkit-gtk/native_tree.hpp>

namespace kuv::gtk {

void NativeTree::set_app_menu(MenuModel) {}

void NativeTree::set_menu_bar(MenuModel) {}

void NativeTree::context_menu(NodeId, MenuModel) {}

void NativeTree::context_menu_fn(NodeId node_id, std::shared_ptr<const MenuBuilder> builder) {
    if (live(node_id)) m_menus[node_id] = std::move(builder);
}

void NativeTree::set_button_menu(NodeId node_id, std::shared_ptr<const MenuBuilder> builder) {
    if (live(node_id)) m_menus[node_id] = std::move(builder);
}

std::shared_ptr<const MenuBuilder> NativeTree::menu_provider_at(NodeId node_id) {
    for (Node* at = live(node_id); at;) {
        if (auto menu = m_menus.find(node_id); menu != m_menus.end()) return menu->second;
        if (!at->parent) break;
        node_id = *at->parent;
        at = live(node_id);
    }
    return nullptr;
}

bool NativeTree::pack_header_items(NodeId, std::vector<ToolbarOp>) { return false; }

bool NativeTree::set_toolbar(NodeId, ToolbarItemChange) { return false; }

} // namespace kuv::gtk
