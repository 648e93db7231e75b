// The native tree's side of its widgets: which node owns which widget, and
// keeping each host widget's children equal to the node tree below it.
#include "widgets.hpp"

#include "../nav/arranging_kinds.hpp"
#include "../lib/store_widgets.hpp"
#include "../nav/covers.hpp"

#include <kuv/toolkit-gtk/native_tree.hpp>

#include <algorithm>
#include <span>
#include <unordered_set>

namespace kuv::gtk {
namespace {

constexpr std::size_t host_search_limit = 16;

} // namespace

void NativeTree::give_widget(NodeId id, Node& node, GtkWidget* widget) {
    if (GtkWidget* old = node.widget.get()) forget_widget(old);
    node.widget = GObjectPtr<GtkWidget>::share(widget);
    if (widget != nullptr) m_widget_nodes.insert(widget, id);
}

void NativeTree::forget_widget(GtkWidget* widget) { (void)m_widget_nodes.take(widget); }

std::size_t NativeTree::widget_entries() const { return widgets_in(m_widget_nodes).size(); }

std::optional<NodeId> NativeTree::node_of_widget(GtkWidget* widget) const {
    return m_widget_nodes.get(widget);
}

std::optional<NodeId> NativeTree::widget_host_of(NodeId id) {
    for (const Node* at = live(id); at;) {
        if (at->widget) return id;
        if (!at->parent) return std::nullopt;
        id = *at->parent;
        at = live(id);
    }
    return std::nullopt;
}

void NativeTree::collect_hosted(NodeId id, std::vector<GtkWidget*>& widgets) {
    const Node* found = live(id);
    if (!found) return;
    for (NodeId child : found->children) {
        const Node* hosted = live(child);
        if (!hosted) continue;
        if (hosted->widget) widgets.push_back(hosted->widget.get());
        else collect_hosted(child, widgets);
    }
}

void NativeTree::sync_host(NodeId host_id) {
    Node* host_node = live(host_id);
    if (!host_node || !host_node->widget) return;
    GtkWidget* host = child_host(host_node->widget.get());
    if (host == nullptr) return;
    std::vector<GtkWidget*> wanted;
    collect_hosted(host_id, wanted);
    if (GTK_IS_BUTTON(host) && wanted.size() > 1) wanted.erase(std::next(wanted.begin()), wanted.end());
    const std::vector<GtkWidget*> present = hosted_widgets(host);
    // Widgets already in place at either end stay; a single insertion or
    // removal touches only the widgets between. Arranging hosts place by
    // position, so they see every widget.
    std::size_t same_first = 0, same_last = 0;
    if (!nav::is_arrangement(host)) {
        const std::size_t shorter = std::min(wanted.size(), present.size());
        while (same_first < shorter && wanted[same_first] == present[same_first]) ++same_first;
        while (same_first + same_last < shorter &&
               wanted[wanted.size() - 1 - same_last] == present[present.size() - 1 - same_last])
            ++same_last;
    }
    const std::span<GtkWidget* const> wanted_between(wanted.begin() + static_cast<std::ptrdiff_t>(same_first),
                                                     wanted.end() - static_cast<std::ptrdiff_t>(same_last));
    const std::span<GtkWidget* const> present_between(present.begin() + static_cast<std::ptrdiff_t>(same_first),
                                                      present.end() - static_cast<std::ptrdiff_t>(same_last));
    // Widgets that left go first, so a widget moved here from a sibling
    // host is free before it is put in.
    const std::unordered_set<GtkWidget*> staying(wanted_between.begin(), wanted_between.end());
    for (GtkWidget* child : present_between) {
        if (m_widget_nodes.contains(child) && !staying.contains(child) && !nav::lies_over_window(child))
            unhost_child(host, child);
    }
    const std::unordered_set<GtkWidget*> arranged(present_between.begin(), present_between.end());
    GtkWidget* previous = same_first > 0 ? wanted[same_first - 1] : nullptr;
    for (GtkWidget* child : wanted_between) {
        GtkWidget* holder = gtk_widget_get_parent(child);
        if (nav::lies_over_window(child)) continue;
        // A renderer may have moved its child's widget into a widget of its
        // own (a settings slot into its row); the tree cannot take it back.
        if (holder && holder != host && !arranged.contains(child) && !child_host(holder)) continue;
        // A host that arranges its children keeps each in a holder of its
        // own (a pane, a page cell); only a holder elsewhere lets go.
        if (holder && holder != host && !arranged.contains(child)) unhost_child(holder, child);
        host_child(host, child, previous);
        previous = child;
    }
}

// Structure changed below a node: its widget host, or the first one above
// it, shows the new order.
void NativeTree::sync_host_above(NodeId id) {
    std::size_t examined = 0;
    for (std::optional<NodeId> at = id; at && examined < host_search_limit; ++examined) {
        const Node* found = live(*at);
        if (!found) return;
        if (found->widget) {
            sync_host(*at);
            return;
        }
        at = found->parent;
    }
}

bool NativeTree::put_in_host(NodeId parent, NodeId child) {
    const Node* container = live(parent);
    const Node* attached = live(child);
    if (!container || !container->widget || !attached || !attached->widget ||
        gtk_widget_get_parent(attached->widget.get()))
        return false;
    GtkWidget* host = child_host(container->widget.get());
    if (!host || !GTK_IS_FIXED(host) || nav::is_arrangement(host)) return false;
    // The widget goes after the last widget hosted by the siblings before it.
    const auto& siblings = container->children;
    auto at = std::find(siblings.rbegin(), siblings.rend(), child);
    GtkWidget* previous = nullptr;
    for (++at; at != siblings.rend() && !previous; ++at) {
        std::vector<GtkWidget*> before;
        if (const Node* sibling = live(*at); sibling && sibling->widget) before.push_back(sibling->widget.get());
        else collect_hosted(*at, before);
        if (!before.empty()) previous = before.back();
    }
    if (previous && gtk_widget_get_parent(previous) != host) return false;
    host_child(host, attached->widget.get(), previous);
    return true;
}

bool NativeTree::take_from_host(NodeId parent, const Node& child) {
    GtkWidget* widget = child.widget.get();
    const auto owner = widget ? widget_host_of(parent) : std::nullopt;
    GtkWidget* host = owner ? child_host(live(*owner)->widget.get()) : nullptr;
    if (!host || !GTK_IS_FIXED(host) || nav::is_arrangement(host) || gtk_widget_get_parent(widget) != host) return false;
    unhost_child(host, widget);
    return true;
}

} // namespace kuv::gtk
