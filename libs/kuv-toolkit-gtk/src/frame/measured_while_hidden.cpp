#include "measured_while_hidden.hpp"

namespace kuv::gtk::frame {

namespace {

// How often a widget hidden before its window is shown looks again.
constexpr guint window_wait_ms = 250;
constexpr const char* requested_key = "kuv-measured-while-hidden";

// Every visible widget below, as the layout asks first: its natural width,
// then its height for that width. A native (a popover) is measured when it
// opens.
void measure_visible(GtkWidget* widget) {
    if (!gtk_widget_get_visible(widget) || GTK_IS_NATIVE(widget)) return;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        measure_visible(child);
    int minimum = 0, width = 0, height = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_HORIZONTAL, -1, &minimum, &width, nullptr, nullptr);
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, width, &minimum, &height, nullptr, nullptr);
}

bool window_on_screen(GtkWidget* widget) {
    GtkRoot* root = gtk_widget_get_root(widget);
    return root && gtk_widget_get_mapped(GTK_WIDGET(root));
}

gboolean measure_pending(gpointer data) {
    auto* pending = static_cast<GWeakRef*>(data);
    GtkWidget* widget = GTK_WIDGET(g_weak_ref_get(pending));
    if (!widget) return G_SOURCE_REMOVE;
    // Not yet in a window on screen: the window's first frame comes first.
    const bool waits = gtk_widget_get_root(widget) && !window_on_screen(widget);
    if (!waits && !gtk_widget_get_visible(widget)) measure_hidden(widget);
    g_object_unref(widget);
    return waits ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void free_pending(gpointer data) {
    auto* pending = static_cast<GWeakRef*>(data);
    g_weak_ref_clear(pending);
    delete pending;
}

} // namespace

bool measure_hidden(GtkWidget* widget) {
    if (gtk_widget_get_visible(widget) || GTK_IS_NATIVE(widget) || !window_on_screen(widget)) return false;
    const bool drawn_child = gtk_widget_get_child_visible(widget);
    // Held notifications leave the visibility unchanged for whoever listens
    // (a stack shows a page that becomes visible while it shows none).
    g_object_freeze_notify(G_OBJECT(widget));
    gtk_widget_set_child_visible(widget, FALSE);
    gtk_widget_set_visible(widget, TRUE);
    measure_visible(widget);
    gtk_widget_set_visible(widget, FALSE);
    gtk_widget_set_child_visible(widget, drawn_child);
    g_object_thaw_notify(G_OBJECT(widget));
    return true;
}

void measure_later(GtkWidget* widget) {
    if (g_object_get_data(G_OBJECT(widget), requested_key)) return;
    g_object_set_data(G_OBJECT(widget), requested_key, GINT_TO_POINTER(1));
    auto* pending = new GWeakRef;
    g_weak_ref_init(pending, widget);
    g_timeout_add_full(G_PRIORITY_LOW, window_wait_ms, measure_pending, pending, free_pending);
}

} // namespace kuv::gtk::frame
