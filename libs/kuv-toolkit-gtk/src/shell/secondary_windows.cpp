/*
 * Chooses the window a new dialog belongs over, reports closing and activation of secondary
 * windows as events for their node, and tells such windows from the main one. The main window, the
 * last active one and the application come from the shared toolkit state.
 */
#include "secondary_windows.hpp"

#include "../lib/toolkit_state.hpp"
#include "app_activity.hpp"

#include <kuv/core/event.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk::detail {

// Prefers the active window, then the last active one if it is still visible, then the visible
// window nearest the end of `opened`. The main window is the last resort, even when hidden, and
// the answer is null without one.
GtkWindow* dialog_parent(std::span<GtkWindow* const> opened) {
    auto& state = toolkit_state();
    auto application = state.application.get();
    if (application && GTK_IS_APPLICATION(application.get())) {
        // GTK owns this list, so it is not freed here.
        for (GList* item = gtk_application_get_windows(GTK_APPLICATION(application.get())); item; item = item->next)
            if (gtk_window_is_active(GTK_WINDOW(item->data))) return GTK_WINDOW(item->data);
    }
    if (auto last = state.active_window.borrow()->get(); last && gtk_widget_get_visible(GTK_WIDGET(last.get())))
        return last.get();
    for (auto window = opened.rbegin(); window != opened.rend(); ++window)
        if (*window && gtk_widget_get_visible(GTK_WIDGET(*window))) return *window;
    return state.main_window.get().get();
}

void watch_secondary_window(GtkWindow* window, std::uint64_t node_key) {
    connect<gboolean(GtkWindow*)>(window, "close-request", FALSE, [node_key](GtkWindow*) -> gboolean {
        deliver_event(node_key, ev::WindowCloseRequested{});
        // FALSE lets GTK go on with its default handling, which destroys the window; the event is
        // delivered before that.
        return FALSE;
    });
    connect<void(GtkWindow*, GParamSpec*)>(window, "notify::is-active", [node_key](GtkWindow* window, GParamSpec*) {
        deliver_event(node_key, ev::WindowActiveChanged{gtk_window_is_active(window) != FALSE});
        // The user may leave the application from this window, or come back to it.
        schedule_activity_check(gtk_window_get_application(window));
    });
}

// Null for a null widget, for one outside any window, and for one in the main window.
GtkWindow* secondary_window_of(GtkWidget* widget) {
    GtkRoot* root = widget ? gtk_widget_get_root(widget) : nullptr;
    if (!root || !GTK_IS_WINDOW(root)) return nullptr;
    if (auto main = toolkit_state().main_window.get(); main && GTK_WINDOW(root) == main.get()) return nullptr;
    return GTK_WINDOW(root);
}

} // namespace kuv::gtk::detail
