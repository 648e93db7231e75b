// Drag regions: widgets that move their window, with the title-bar gestures.
#include "../lib/log_targets.hpp"
#include "../lib/per_thread.hpp"

#include <kuv/base/log.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/toolkit-gtk/title_bar.hpp>

#include <algorithm>
#include <vector>

namespace kuv::gtk {
namespace {

// The references are weak because the widget owns both controllers once they are added; a record
// must not keep the widget or its gestures alive.
struct DragRegion {
    WeakRef<GtkWidget> widget;
    WeakRef<GtkEventController> drag;
    WeakRef<GtkEventController> click;
};

std::vector<DragRegion>& drag_regions() { return detail::per_thread<std::vector<DragRegion>>(); }

// The menu request needs the event being handled, so this works from inside a controller's signal
// handler. Without a current event or a toplevel surface it does nothing.
void show_window_menu(GtkWindow* window, GtkEventController* controller) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    GdkEvent* event = gtk_event_controller_get_current_event(controller);
    if (surface && GDK_IS_TOPLEVEL(surface) && event) gdk_toplevel_show_window_menu(GDK_TOPLEVEL(surface), event);
}

// Answers an empty string when there are no settings or the value is null, which title_bar_action
// takes as toggle-maximize. g_object_get hands over a copy of the string, hence the g_free.
std::string double_click_setting() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return {};
    gchar* action = nullptr;
    g_object_get(settings, "gtk-titlebar-double-click", &action, nullptr);
    std::string text = action ? action : "";
    g_free(action);
    return text;
}

void window_title_bar_action(GtkWindow* window, GtkEventController* controller) {
    switch (title_bar_action(double_click_setting())) {
    case TitleBarAction::ToggleMaximize:
        if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
        else gtk_window_maximize(window);
        break;
    case TitleBarAction::Minimize: gtk_window_minimize(window); break;
    case TitleBarAction::Menu: show_window_menu(window, controller); break;
    case TitleBarAction::NoAction: break;
    }
}

// Turns a press point in the widget's coordinates into surface coordinates, which the move request
// expects. With a press at (10, 5), the widget at (100, 0) in its window and a surface transform
// of (26, 23), the point becomes (110, 5) and then (136, 28). Leaving out the transform would
// shift the grab by the width of client-side shadows.
void start_window_move(GtkWidget* widget, GtkGesture* gesture, guint button, double x, double y) {
    GtkNative* native = gtk_widget_get_native(widget);
    if (!native) return;
    graphene_point_t point{static_cast<float>(x), static_cast<float>(y)};
    if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &point, &point)) return;
    double dx = 0, dy = 0;
    gtk_native_get_surface_transform(native, &dx, &dy);
    GdkSurface* surface = gtk_native_get_surface(native);
    GdkDevice* device = gtk_gesture_get_device(gesture);
    if (!surface || !GDK_IS_TOPLEVEL(surface) || !device) return;
    log::debug(detail::kShellLog, "gtk: drag region starts a window move");
    gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), device, static_cast<int>(button), point.x + dx, point.y + dy,
                            gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture)));
}

GtkEventController* drag_gesture() {
    GtkGesture* drag = gtk_gesture_drag_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), GDK_BUTTON_PRIMARY);
    connect<void(GtkGestureDrag*, double, double)>(drag, "drag-update", [](GtkGestureDrag* gesture, double dx, double dy) {
        GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
        // Offsets are whole pixels for the threshold check, clamped to int.
        const auto whole = [](double v) { return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0)); };
        // Smaller movements return here and leave the gesture running, so a click with a slight
        // tremble does not move the window.
        if (!gtk_drag_check_threshold(widget, 0, 0, whole(dx), whole(dy))) return;
        double x = 0, y = 0;
        // The move starts from where the button went down, not from the present position, so the
        // spot that was grabbed stays under the pointer.
        gtk_gesture_drag_get_start_point(gesture, &x, &y);
        start_window_move(widget, GTK_GESTURE(gesture), gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)), x, y);
        // One press moves the window at most once.
        gtk_event_controller_reset(GTK_EVENT_CONTROLLER(gesture));
    });
    return GTK_EVENT_CONTROLLER(drag);
}

GtkEventController* click_gesture() {
    GtkGesture* click = gtk_gesture_click_new();
    // Button 0 means any button: this one gesture serves both the primary double click and the
    // secondary click.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    connect<void(GtkGestureClick*, int, double, double)>(click, "pressed", [](GtkGestureClick* gesture, int presses, double, double) {
        auto* controller = GTK_EVENT_CONTROLLER(gesture);
        // The window is looked up at press time, so the region still acts on the right one after
        // its widget has moved to another window.
        GtkRoot* root = gtk_widget_get_root(gtk_event_controller_get_widget(controller));
        if (!root || !GTK_IS_WINDOW(root)) return;
        const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
        // The test is for exactly two presses, so a third quick press does not undo the
        // maximizing. A single primary press is left unclaimed, which keeps it available to the
        // drag gesture.
        if (button == GDK_BUTTON_PRIMARY && presses == 2) {
            window_title_bar_action(GTK_WINDOW(root), controller);
            gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        } else if (button == GDK_BUTTON_SECONDARY) {
            show_window_menu(GTK_WINDOW(root), controller);
            gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        }
    });
    return GTK_EVENT_CONTROLLER(click);
}

} // namespace

// An empty setting counts as toggle-maximize, while an unknown word, "none" among them, leads to
// no action.
TitleBarAction title_bar_action(std::string_view setting) {
    if (setting.empty() || setting == "toggle-maximize") return TitleBarAction::ToggleMaximize;
    if (setting == "minimize") return TitleBarAction::Minimize;
    if (setting == "menu") return TitleBarAction::Menu;
    return TitleBarAction::NoAction;
}

// Safe to repeat for one widget: its earlier gestures are taken off before new ones are added, so
// a double click is not handled twice. With enabled false the call ends after that removal.
void attach_window_drag(GtkWidget* widget, bool enabled) {
    std::vector<DragRegion> removed;
    auto& regions = drag_regions();
    std::erase_if(regions, [&](DragRegion& region) {
        // Records of destroyed widgets are dropped on the way. They are not collected in removed,
        // since their controllers have no widget left to be taken from.
        auto alive = region.widget.get();
        if (alive && alive.get() != widget) return false;
        if (alive) removed.push_back(std::move(region));
        return true;
    });
    for (auto& region : removed) {
        for (auto* weak : {&region.drag, &region.click})
            if (auto controller = weak->get()) gtk_widget_remove_controller(widget, controller.get());
    }
    if (!enabled) return;
    GtkEventController* drag = drag_gesture();
    GtkEventController* click = click_gesture();
    // The widget takes over the reference to each controller here, so no unref follows.
    gtk_widget_add_controller(widget, drag);
    gtk_widget_add_controller(widget, click);
    regions.push_back({WeakRef<GtkWidget>(widget), WeakRef<GtkEventController>(drag), WeakRef<GtkEventController>(click)});
}

} // namespace kuv::gtk
