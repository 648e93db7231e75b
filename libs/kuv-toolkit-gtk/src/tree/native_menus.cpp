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

// Places menus and header-bar items on the widgets of the tree's nodes and keeps the menu builders
// so that they can be looked up again. A node without a widget is first resolved to one that has
// one, and the menu module then does the attaching. Context menus and button menus live in two
// maps by node id, which menu_provider_at reads while it climbs from a node towards its root.
// Element ids inside a fixed menu or a toolbar are recorded before that menu or toolbar is moved
// away.
GtkWidget* menu_target_widget(NativeTree& tree, NodeId node_id) {
    const auto host = tree.native_host(node_id);
    const auto view = host ? tree.native_view(*host) : std::nullopt;
    return view ? static_cast<GtkWidget*>(view->get()) : nullptr;
}

} // namespace

void NativeTree::set_app_menu(MenuModel menu) {
    m_element_id_names.add_menu(menu);
    // With no window yet, only the element ids are kept and no menu is installed; otherwise the
    // first window alone gets it.
    if (m_nodes.windows().empty()) return;
    if (const Node* root = live(m_nodes.windows().front()); root && root->widget)
        detail::install_app_menu(root->widget.get(), std::move(menu));
}

// GTK has no launcher (dock) menu.
void NativeTree::set_menu_bar(MenuModel) {}

std::optional<NodeId> NativeTree::context_menu_target(NodeId node_id) {
    const Node* found = live(node_id);
    if (!found) return std::nullopt;
    if (found->widget) return node_id;
    const std::vector<NodeId> roots = m_nodes.native_roots(node_id);
    return roots.empty() ? std::nullopt : std::optional(roots.front());
}

// Scripts ask for a node's menu through its provider, from the node or from
// the widget's node the menu went to.
void NativeTree::keep_context_menu(NodeId node_id, NodeId target, std::shared_ptr<const MenuBuilder> builder) {
    // The copy has to come first, since the second store moves the builder out. When both ids are
    // the same node, the two lines write one entry.
    m_context_menus[node_id] = builder;
    m_context_menus[target] = std::move(builder);
}

void NativeTree::context_menu(NodeId node_id, MenuModel menu) {
    const auto target = context_menu_target(node_id);
    if (!target) {
        log::warn(detail::kTreeLog, "context_menu on a subtree with no native view — menu dropped");
        return;
    }
    m_element_id_names.add_menu(menu);
    detail::set_context_menu(live(*target)->widget.get(), menu);
    // The fixed menu is wrapped as a builder that ignores the point and returns a fresh copy on
    // each call, so menu_provider_at can treat both kinds alike.
    keep_context_menu(node_id, *target,
                      std::make_shared<const MenuBuilder>([menu = std::move(menu)](ev::Point) { return menu; }));
}

void NativeTree::context_menu_fn(NodeId node_id, std::shared_ptr<const MenuBuilder> builder) {
    const auto target = context_menu_target(node_id);
    if (!target) {
        log::warn(detail::kTreeLog, "context_menu_fn on a subtree with no native view — menu dropped");
        return;
    }
    detail::set_context_menu_builder(live(*target)->widget.get(), builder);
    keep_context_menu(node_id, *target, std::move(builder));
}

void NativeTree::set_button_menu(NodeId node_id, std::shared_ptr<const MenuBuilder> builder) {
    if (!live(node_id)) return;
    // Recorded even when no widget can be found below, so a lookup through menu_provider_at still
    // finds the builder.
    m_menu_builders[node_id] = builder;
    if (GtkWidget* widget = menu_target_widget(*this, node_id)) detail::set_button_menu(widget, std::move(builder));
}

// A node's own menu builder comes before its context menu.
std::shared_ptr<const MenuBuilder> NativeTree::menu_provider_at(NodeId node_id) {
    for (Node* at = live(node_id); at;) {
        for (const auto* menus : {&m_menu_builders, &m_context_menus})
            if (auto menu = menus->find(node_id); menu != menus->end()) return menu->second;
        // Ends at a root, or at a node listed as its own parent, which would otherwise loop for
        // ever. The id and the node move up together because the maps are searched by id.
        if (!at->parent || *at->parent == node_id) break;
        node_id = *at->parent;
        at = live(node_id);
    }
    return nullptr;
}

bool NativeTree::pack_header_items(NodeId window, std::vector<ToolbarOp> steps) {
    const Node* found = live(window);
    if (!found || !found->widget) return false;
    m_element_id_names.add_header_items(steps);
    return detail::pack_header_items(found->widget.get(), std::move(steps));
}

bool NativeTree::set_toolbar(NodeId window, ToolbarItemChange change) {
    const Node* found = live(window);
    if (!found || !found->widget) return false;
    detail::change_header_item(found->widget.get(), change);
    // True says only that the window has a widget; whether the change matched an item is not
    // reported.
    return true;
}

} // namespace kuv::gtk
