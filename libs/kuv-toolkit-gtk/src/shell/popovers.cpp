/*
 * Puts content into a popover attached to an anchor, takes such a popover down again, and shows
 * toasts. Showing stores the id of the "closed" handler on the popover itself; dismissing starts
 * from any widget inside, finds the popover and disconnects that handler first, so no event is
 * delivered.
 */
#include "popovers_private.hpp"

#include "../lib/pixel_sizes.hpp"
#include "../menus/menus_private.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <adwaita.h>

#include <string>

namespace kuv::gtk::detail {
namespace {

// The id of the popover's "closed" handler, so a dismissal by the program
// can keep it from reporting.
constexpr const char* kClosedHandlerKey = "kuv-popover-closed";

} // namespace

void show_popover(GtkWidget* anchor, GtkWidget* content, std::uint64_t content_key, double width, double height) {
    GtkWidget* popover = gtk_popover_new();
    gtk_popover_set_autohide(GTK_POPOVER(popover), TRUE);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
    gtk_widget_set_size_request(content, ceil_to_int(width), ceil_to_int(height));
    gtk_popover_set_child(GTK_POPOVER(popover), content);
    gtk_widget_set_parent(popover, anchor);
    // A popover attached with `gtk_widget_set_parent` is not removed by the anchor itself and has
    // to be unparented when the anchor goes.
    unparent_on_destroy(anchor, popover);
    const gulong closed = connect<void(GtkPopover*)>(
        popover, "closed", [content_key](GtkPopover*) { deliver_event(content_key, ev::PopoverClosed{}); });
    // The id is kept on the heap, and the destroy callback frees it if the popover goes without
    // being dismissed.
    g_object_set_data_full(G_OBJECT(popover), kClosedHandlerKey, new gulong(closed),
                           [](gpointer id) noexcept { delete static_cast<gulong*>(id); });
    gtk_popover_popup(GTK_POPOVER(popover));
}

void dismiss_popover(GtkWidget* inside) {
    GtkWidget* popover = gtk_widget_get_ancestor(inside, GTK_TYPE_POPOVER);
    if (!popover) return;
    // Stealing skips the destroy callback, so the id is deleted here. A second dismissal finds
    // null and disconnects nothing.
    if (auto* closed = static_cast<gulong*>(g_object_steal_data(G_OBJECT(popover), kClosedHandlerKey))) {
        g_signal_handler_disconnect(popover, *closed);
        delete closed;
    }
    // Popping down can emit "closed", so the handler has to be gone by now.
    gtk_popover_popdown(GTK_POPOVER(popover));
    gtk_popover_set_child(GTK_POPOVER(popover), nullptr);
    // Comes last, since it may drop the final reference to the popover.
    if (gtk_widget_get_parent(popover)) gtk_widget_unparent(popover);
}

void show_toast(GtkWidget* view, std::string_view text) {
    // Toast titles are Pango markup in libadwaita 1.2: outside text is escaped.
    char* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    AdwToast* toast = adw_toast_new(escaped);
    g_free(escaped);
    GtkRoot* root = gtk_widget_get_root(view);
    // Adding a toast hands over its reference in both branches; only the case without a place to
    // show it has to release it.
    if (root && ADW_IS_PREFERENCES_WINDOW(root)) {
        adw_preferences_window_add_toast(ADW_PREFERENCES_WINDOW(root), toast);
    } else if (GtkWidget* overlay = gtk_widget_get_ancestor(view, ADW_TYPE_TOAST_OVERLAY)) {
        adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(overlay), toast);
    } else {
        g_object_unref(toast);
    }
}

} // namespace kuv::gtk::detail
