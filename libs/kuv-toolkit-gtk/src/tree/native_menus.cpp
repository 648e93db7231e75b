// Menus: the application's menu bar, context menus and button menus are
// built by the menu module, header-bar toolbars by the shell; the launcher
// menu has no GTK counterpart.
#include "../lib/log_targets.hpp"
#include "../menus/menus_private.hpp"
#include "../shell/header_items_private.hpp"

#include <kuv/base/log.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>

namespace kuv::gtk {
namespace {

GtkWidget* menu_target_widget(NativeTree& tree, NodeId node_id) {
    const auto host = tree.native_host(node_id);
    const auto view = host ? tree.native_view(*host) : std::nullopt;
    return view ? static_cast<GtkWidget*>(view->get()) : nullptr;
}

} // namespace

void NativeTree::set_app_menu(MenuModel menu) {
    collect_menu_element_ids(menu, m_menu_element_ids);
    if (m_nodes.windows().empty()) return;
    if (const Node* root = live(m_nodes.windows().front()); root && root->widget)
        detail::install_app_menu(root->widget.get(), std::move(menu));
}

// GTK has no launcher (dock) menu.
void NativeTree::set_menu_bar(MenuModel) {}

void NativeTree::context_menu(NodeId node_id, MenuModel menu) {
    collect_menu_element_ids(menu, m_menu_element_ids);
    GtkWidget* widget = menu_target_widget(*this, node_id);
    if (!widget) {
        log::warn(detail::kTreeLog, "context_menu on a subtree with no native view — menu dropped");
        return;
    }
    detail::set_context_menu(widget, menu);
    // Scripts ask for a node's menu through its provider, fixed or built.
    if (menu.empty()) m_menus.erase(node_id);
    else m_menus[node_id] = std::make_shared<const MenuBuilder>([menu = std::move(menu)](ev::Point) { return menu; });
}

void NativeTree::context_menu_fn(NodeId node_id, std::shared_ptr<const MenuBuilder> builder) {
    GtkWidget* widget = live(node_id) ? menu_target_widget(*this, node_id) : nullptr;
    if (!widget) {
        log::warn(detail::kTreeLog, "context_menu_fn on a subtree with no native view — menu dropped");
        return;
    }
    m_menus[node_id] = builder;
    detail::set_context_menu_builder(widget, std::move(builder));
}

void NativeTree::set_button_menu(NodeId node_id, std::shared_ptr<const MenuBuilder> builder) {
    if (!live(node_id)) return;
    m_menus[node_id] = builder;
    if (GtkWidget* widget = menu_target_widget(*this, node_id)) detail::set_button_menu(widget, std::move(builder));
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

bool NativeTree::pack_header_items(NodeId window, std::vector<ToolbarOp> steps) {
    const Node* found = live(window);
    if (!found || !found->widget) return false;
    return detail::pack_header_items(found->widget.get(), std::move(steps));
}

bool NativeTree::set_toolbar(NodeId window, ToolbarItemChange change) {
    const Node* found = live(window);
    if (!found || !found->widget) return false;
    detail::change_header_item(found->widget.get(), change);
    return true;
}

} // namespace kuv::gtk
