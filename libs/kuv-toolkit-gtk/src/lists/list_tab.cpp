#include "list_tab.hpp"

#include "list_state.hpp"
#include "list_view.hpp"
#include "outline_view.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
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

// The outer widget of the list or outline that holds `widget`, if any.
GtkWidget* rows_around(GtkWidget* widget) {
    for (GtkWidget* at = widget; at != nullptr; at = gtk_widget_get_parent(at))
        if (is_list_view(at) || is_outline_view(at)) return at;
    return nullptr;
}

GtkWidget* rows_with_focus(GtkWidget* window) { return rows_around(gtk_root_get_focus(GTK_ROOT(window))); }

constexpr const char* tab_watch_key = "kuv-tab-into-lists";
constexpr const char* rows_scroller_key = "kuv-rows-scroller";

// GTK's scrolled window takes the keyboard itself when its child takes none
// (a list without rows); turning that off would stop the walk at it, so the
// walk is sent on past it instead.
bool is_rows_scroller(GtkWidget* widget) {
    return widget != nullptr && g_object_get_data(G_OBJECT(widget), rows_scroller_key) != nullptr;
}

// The first list among the widgets under `at`, in their order.
GtkWidget* first_list_in(GtkWidget* at) {
    if (is_list_view(at)) return at;
    for (GtkWidget* child = gtk_widget_get_first_child(at); child != nullptr; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = first_list_in(child)) return found;
    return nullptr;
}

// A key press seen by the widget before its children see it; `handle`
// answers whether the key was used.
using KeyHandler = gboolean (*)(GtkWidget* widget, guint key, GdkModifierType state);
void handle_keys_first(GtkWidget* widget, KeyHandler handle) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE,
        [handle](GtkEventControllerKey* controller, guint key, guint, GdkModifierType state) -> gboolean {
            return handle(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)), key, state);
        });
    gtk_widget_add_controller(widget, keys);
}

bool has_rows(GtkWidget* list) {
    const auto state = list_state_for(list);
    return state && g_list_model_get_n_items(G_LIST_MODEL(state->model.get())) > 0;
}

} // namespace

void land_on_selected_row(GtkWidget* view) {
    GtkRoot* root = gtk_widget_get_root(view);
    if (root == nullptr || g_object_get_data(G_OBJECT(root), tab_watch_key) != nullptr) return;
    g_object_set_data(G_OBJECT(root), tab_watch_key, GINT_TO_POINTER(1));
    // The window's own walk moves the keyboard; it is followed, not replaced.
    handle_keys_first(GTK_WIDGET(root), [](GtkWidget* window, guint key, GdkModifierType state) -> gboolean {
        const auto direction = tab_direction(key, state);
        if (!direction) return FALSE;
        after_this_event([window = WeakRef<GtkWidget>(window), before = WeakRef<GtkWidget>(rows_with_focus(window)),
                          direction = *direction] {
            const auto alive = window.get();
            GtkWidget* focused = alive ? gtk_root_get_focus(GTK_ROOT(alive.get())) : nullptr;
            if (is_rows_scroller(focused)) {
                move_focus_past(focused, direction);
                return;
            }
            GtkWidget* entered = alive ? rows_with_focus(alive.get()) : nullptr;
            const auto left = before.get();
            if (entered != nullptr && entered != left.get() && !focus_list(entered)) focus_outline(entered);
        });
        return FALSE;
    });
}

void go_down_to_rows(GtkWidget* search_field) {
    handle_keys_first(search_field, [](GtkWidget* field, guint key, GdkModifierType state) -> gboolean {
        if ((state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK)) != 0) return FALSE;
        if (key == GDK_KEY_Up || key == GDK_KEY_KP_Up) return TRUE;
        if (key != GDK_KEY_Down && key != GDK_KEY_KP_Down) return FALSE;
        GtkRoot* root = gtk_widget_get_root(field);
        GtkWidget* rows = root != nullptr ? first_list_in(GTK_WIDGET(root)) : nullptr;
        if (rows != nullptr && gtk_widget_get_mapped(rows) && has_rows(rows)) focus_list(rows);
        return TRUE;
    });
}

GtkWidget* new_rows_scroller(GtkWidget* rows) {
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), rows);
    g_object_set_data(G_OBJECT(scrolled), rows_scroller_key, GINT_TO_POINTER(1));
    return scrolled;
}

void leave_on_tab(GtkWidget* view) {
    handle_keys_first(view, [](GtkWidget* rows, guint key, GdkModifierType state) -> gboolean {
        const auto direction = tab_direction(key, state);
        if (!direction) return FALSE;
        move_focus_past(rows, *direction);
        return TRUE;
    });
}

} // namespace kuv::gtk::lists
