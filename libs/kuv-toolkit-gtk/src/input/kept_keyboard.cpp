/*
 * Changes a widget's sensitivity, first flagging in its object data that the focus is on or inside
 * it, because GTK moves the focus away during the change. Turning it on consumes the flag and
 * grabs the focus only if the window has none.
 */
#include "input/kept_keyboard.hpp"

namespace kuv::gtk {

namespace {

constexpr const char* kept_keyboard_key = "kuv-kept-keyboard";

bool has_keyboard(GtkWidget* widget, GtkRoot* root) {
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

} // namespace

void set_sensitive_keeping_keyboard(GtkWidget* widget, bool sensitive) {
    GtkRoot* root = gtk_widget_get_root(widget);
    if (!sensitive && has_keyboard(widget, root))
        g_object_set_data(G_OBJECT(widget), kept_keyboard_key, GINT_TO_POINTER(1));
    gtk_widget_set_sensitive(widget, sensitive);
    if (!sensitive || !g_object_steal_data(G_OBJECT(widget), kept_keyboard_key)) return;
    if (root && !gtk_root_get_focus(root)) gtk_widget_grab_focus(widget);
}

} // namespace kuv::gtk
