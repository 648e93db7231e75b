// Scrolling a node into view and spoken announcements.
#include <kuv/toolkit-gtk/native_tree.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace kuv::gtk {
namespace {

// Both newer than GTK 4.8, so looked up in the running process.
using AnnounceFn = void (*)(GtkAccessible*, const char*, int);
using ContextFn = GtkATContext* (*)(GtkAccessible*);

// The least scrolling that shows [start, end] on one axis.
void reveal_on_axis(GtkAdjustment* adjustment, double start, double end) {
    const double value = gtk_adjustment_get_value(adjustment);
    const double page = gtk_adjustment_get_page_size(adjustment);
    double wanted = value + page < end ? end - page : value;
    wanted = std::min(wanted, start);
    gtk_adjustment_set_value(adjustment, wanted);
}

} // namespace

// Animated scrolling is not built: the view moves at once either way.
bool NativeTree::scroll_reveal(NodeId node_id, bool) {
    if (!live(node_id)) return false;
    for (std::optional<NodeId> at = parent(node_id); at; at = parent(*at)) {
        GtkWidget* widget = live(*at)->widget.get();
        if (!widget || !GTK_IS_SCROLLED_WINDOW(widget)) continue;
        const auto offset = offset_to_ancestor(node_id, *at);
        const auto placed = frame(node_id);
        if (!offset || !placed) return false;
        auto* scroll = GTK_SCROLLED_WINDOW(widget);
        reveal_on_axis(gtk_scrolled_window_get_hadjustment(scroll), offset->x, offset->x + placed->width);
        reveal_on_axis(gtk_scrolled_window_get_vadjustment(scroll), offset->y, offset->y + placed->height);
        return true;
    }
    return false;
}

bool NativeTree::scroll_to(NodeId, AnyValue, bool) { return false; }

// Only an AT-SPI context has someone to speak to; GTK before 4.14 has no
// announcements at all.
void NativeTree::announce(std::string text, std::uint8_t priority) {
    if (m_nodes.windows().empty()) return;
    const Node* root = live(m_nodes.windows().front());
    if (!root || !root->widget) return;
    static const auto announce_fn = reinterpret_cast<AnnounceFn>(dlsym(RTLD_DEFAULT, "gtk_accessible_announce"));
    static const auto context_fn = reinterpret_cast<ContextFn>(dlsym(RTLD_DEFAULT, "gtk_accessible_get_at_context"));
    if (!announce_fn || !context_fn) return;
    GtkATContext* context = context_fn(GTK_ACCESSIBLE(root->widget.get()));
    if (!context) return;
    const bool at_spi = std::strcmp(G_OBJECT_TYPE_NAME(context), "GtkAtSpiContext") == 0;
    g_object_unref(context);
    if (at_spi) announce_fn(GTK_ACCESSIBLE(root->widget.get()), text.c_str(), priority + 1);
}

} // namespace kuv::gtk
