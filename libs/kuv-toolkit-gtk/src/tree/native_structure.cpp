/*
 * Carries out changes to the node tree and brings the GTK widgets into line with them. An edit
 * first changes the records in m_nodes, then updates the widget host of each parent affected, and
 * finally drops cached measures and marks the layout dirty. Where one widget can be put in or
 * taken out directly that is done; otherwise the nearest host above is synchronised as a whole.
 * Releasing a node leads back through forget, which clears what is kept under its id and lets go
 * of its widget.
 */
#include "widgets.hpp"

#include "../input/focus_handling.hpp"
#include "../lists/outline_view.hpp"
#include "../lib/widget_release.hpp"
#include "../nav/arranging_kinds.hpp"
#include "../shell/shown_watch.hpp"

#include <kuv/layout/layout.hpp>
#include <kuv/spec/render_queries.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/input.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/renderer_services.hpp>

#include <algorithm>

namespace kuv::gtk {

// The downcast relies on every record in m_nodes being a Node, which is what create_node inserts.
NativeTree::NativeTree(RendererRegistry renderers)
    : m_renderers(std::move(renderers)),
      m_nodes([this](NodeId id, NodeRecord& node) { forget(id, static_cast<Node&>(node)); }) {
    detail::release_store_entries_at_finalisation();
}

// Released in the destructor body, while the maps and the renderer registry that forget uses still
// exist.
NativeTree::~NativeTree() { m_nodes.release_all(); }

std::size_t NativeTree::cached_measures(NodeId node) const {
    const Node* found = live(node);
    return found ? found->measures.size() : 0;
}

void NativeTree::destroy(NodeId id) {
    // A secondary window closed by the framework goes with its root.
    if (GtkWindow* window = secondary_window(id)) end_secondary_window(window);
    // Read before the release, since the record that names the parent is gone afterwards.
    const std::optional<NodeId> parent = m_nodes.parent_of(id);
    m_nodes.release(id);
    if (parent) sync_host_above(*parent);
}

void NativeTree::end_secondary_window(GtkWindow* window) {
    spec_hooks::run_all(window);
    gtk_window_destroy(window);
}

void NativeTree::forget(NodeId id, Node& node) {
    m_menu_builders.erase(id);
    m_context_menus.erase(id);
    spec_sets_forget(id.packed());
    forget_collections(id);
    lists::forget_outline(id.packed());
    forget_popover(id);
    if (GtkWidget* widget = node.widget.get()) let_go_of_widget(node.kind, widget);
}

// Also used when a node's widget is replaced, so it undoes only what belongs to the widget, not
// what is kept under the node's id. The order matters: the renderer's teardown and the hooks run
// before the widget leaves its parent, and the arrangement is looked up while the widget is still
// inside it.
void NativeTree::let_go_of_widget(const std::string& kind, GtkWidget* widget) {
    if (const RendererEntry* entry = m_renderers.find(kind); entry && entry->teardown) entry->teardown(widget);
    // Every widget store forgets the widget while it is still in place.
    GtkWidget* arrangement = nav::arrangement_holding(widget);
    spec_hooks::run_all(widget);
    nav::forget_widget(widget, arrangement);
    // Asked for only now, after the arrangement has dealt with the widget. A parent that is no
    // fixed, button or cell is left holding it.
    if (GtkWidget* holder = gtk_widget_get_parent(widget)) {
        if (GTK_IS_FIXED(holder)) gtk_fixed_remove(GTK_FIXED(holder), widget);
        else if (GTK_IS_BUTTON(holder)) gtk_button_set_child(GTK_BUTTON(holder), nullptr);
        else if (cell::is_cell(holder)) cell::remove_child(holder, widget);
    }
}

NodeId NativeTree::create_node(std::string_view kind, const AnyValue& props, std::shared_ptr<LayoutDelegate> delegate,
                               const LayoutTraits& traits, NativeView native, MeasureBoundary boundary,
                               Owner owner) {
    // Swept before the new node exists, so that this call cannot take it for an orphan while it
    // still has no parent.
    m_nodes.release_orphans();
    auto created = std::make_unique<Node>();
    Node& node = *created;
    node.kind = std::string(kind);
    node.delegate = std::move(delegate);
    node.traits = traits;
    node.owner = owner;
    node.layout_boundary = boundary == MeasureBoundary::Stops;
    record_props(node, props);
    // Inserted before its widget is made, because the renderer needs the id. The reference node
    // stays in use after the move, so m_nodes must keep the same heap object.
    const NodeId id = m_nodes.insert(std::move(created));
    if (native == NativeView::Own) give_widget(id, node, create_widget(m_renderers, node.kind, props, id.packed()));
    // The framework learns where typing and keys go from the controls themselves.
    if (node.widget && reports_focus(node.kind)) attach_focus_tracking(node.widget.get(), id.packed());
    return id;
}

void NativeTree::attach(NodeId parent, NodeId child, std::size_t index) {
    const std::optional<NodeId> old_parent = m_nodes.parent_of(child);
    if (!m_nodes.attach(parent, child, index)) return;
    // The old host lets go first: put_in_host refuses a widget that still has a parent. A reorder
    // under the same parent skips this, and the refusal then leads to a full synchronisation,
    // which sets the new order.
    if (old_parent && *old_parent != parent) sync_host_above(*old_parent);
    if (!put_in_host(parent, child)) sync_host_above(parent);
    // GTK passes a disabled widget's state down to the widgets in it, but
    // not that of a disabled node without a widget of its own: the widgets
    // joining below one are disabled here, as the pump drops their input.
    if (m_nodes.disabled_without_widget_above(child))
        for (const NodeId shown : m_nodes.native_roots(child)) keep_disabled_under(shown);
    // Widgets joining a subtree laid out in a direction of its own take it.
    if (m_directions_set) show_directions_below(child);
    clear_measures_up(parent);
    m_layout_dirty = true;
}

void NativeTree::append_child(NodeId parent, NodeId child) {
    m_nodes.release_orphans();
    // The largest index stands for the end of the list.
    attach(parent, child, ~std::size_t{0});
}

void NativeTree::insert_child(NodeId parent, NodeId child, std::size_t index) {
    m_nodes.release_orphans();
    attach(parent, child, index);
}

bool NativeTree::move_child(NodeId child, NodeId new_parent) {
    m_nodes.release_orphans();
    if (!m_nodes.may_move(child, new_parent)) return false;
    // A child already under new_parent keeps its place, and the move still counts as done.
    if (m_nodes.parent_of(child) != new_parent) attach(new_parent, child, ~std::size_t{0});
    return true;
}

void NativeTree::set_children(NodeId node_id, std::vector<NodeId> children) {
    m_nodes.release_orphans();
    const auto old_parents = m_nodes.replace_children(node_id, children);
    if (!old_parents) return;
    // Former parents are synchronised before the new one, so their hosts have given up the widgets
    // it is about to take.
    for (NodeId old_parent : *old_parents) sync_host_above(old_parent);
    sync_host_above(node_id);
    clear_measures_up(node_id);
    m_layout_dirty = true;
    // Swept again once the hosts no longer show the children that were dropped.
    m_nodes.release_orphans();
}

void NativeTree::detach(NodeId node_id) {
    m_nodes.release_orphans();
    const Node* found = live(node_id);
    if (!found) return;
    if (const auto parent = m_nodes.unlink(node_id)) {
        // Works only when the node has a widget of its own directly in a plain fixed host;
        // otherwise the host above is synchronised.
        if (!take_from_host(*parent, *found)) sync_host_above(*parent);
        clear_measures_up(*parent);
        m_layout_dirty = true;
    }
    // A node whose owner is alive outlives the detach and can be attached again; any other is
    // released at once, even if it had no parent.
    if (!owner_is_alive(found->owner)) m_nodes.release(node_id);
}

bool NativeTree::contains(NodeId node_id) { return m_nodes.contains(node_id); }

NodeId NativeTree::mount_root(GtkWidget* host, double width, double height) {
    const NodeId root = create_node("kuv.container", AnyValue{}, std::make_shared<WindowRootDelegate>(), {}, kuv::NativeView::Without,
                                    kuv::MeasureBoundary::Stops, root_owner());
    // The node was created without a widget, and the caller's host becomes its widget here.
    give_widget(root, *live(root), host);
    add_window(root, width, height);
    // A host not yet in a window has nothing to report.
    if (GtkRoot* window = gtk_widget_get_root(host); window && GTK_IS_WINDOW(window)) {
        detail::watch_shown(GTK_WINDOW(window), root);
        forget_focus_children_off_the_path(GTK_WINDOW(window));
    }
    return root;
}

} // namespace kuv::gtk
