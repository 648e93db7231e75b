#include "list_tab.hpp"

#include <kuv/toolkit-gtk/signal.hpp>

#include <optional>

namespace kuv::gtk::lists {
namespace {

std::optional<GtkDirectionType> tab_direction(guint key, GdkModifierType state) {
    if ((state & (GDK_CONTROL_MASK | GDK_ALT_MASK)) != 0) return std::nullopt;
    if (key == GDK_KEY_ISO_Left_Tab) return GTK_DIR_TAB_BACKWARD;
    if (key != GDK_KEY_Tab && key != GDK_KEY_KP_Tab) return std::nullopt;
    return (state & GDK_SHIFT_MASK) != 0 ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD;
}

// The window's own walk, with the list closed to it for the one step so it
// passes over the list as a whole; where nothing else takes the focus, it
// stays where it was.
void move_focus_past(GtkWidget* view, GtkDirectionType direction) {
    GtkRoot* root = gtk_widget_get_root(view);
    if (root == nullptr) return;
    GtkWidget* focused = gtk_root_get_focus(root);
    gtk_widget_set_can_focus(view, FALSE);
    const gboolean moved = gtk_widget_child_focus(GTK_WIDGET(root), direction);
    gtk_widget_set_can_focus(view, TRUE);
    if (!moved && focused != nullptr) gtk_widget_grab_focus(focused);
}

} // namespace

void leave_on_tab(GtkWidget* view) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE,
        [](GtkEventControllerKey* controller, guint key, guint, GdkModifierType state) -> gboolean {
            const auto direction = tab_direction(key, state);
            if (!direction) return FALSE;
            move_focus_past(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)), *direction);
            return TRUE;
        });
    gtk_widget_add_controller(view, keys);
}

} // namespace kuv::gtk::lists
