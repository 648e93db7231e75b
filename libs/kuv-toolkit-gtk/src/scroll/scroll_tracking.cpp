// Telling the user's scrolling from the program's.
#include "../lib/per_thread.hpp"

#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/scrolling.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <algorithm>
#include <memory>

namespace kuv::gtk {
namespace {

// How long after a navigation key a value change still counts as the key's doing: a quarter of a
// second.
constexpr gint64 kKeyboardWindowUs = 250'000;
// Within half a unit of an end the view counts as being at that end, so rounding leaves no last
// step to report.
constexpr double kEdgeSlack = 0.5;

// The state shared by the handlers of one view. The pointer watches write `pointer_down`, the key
// handler writes `keyboard_until`, and the value handler reads both to decide whether a move was
// the user's.
struct UserScrollTracker {
    bool pointer_down = false;
    gint64 keyboard_until = 0;  // monotonic microseconds
    std::function<void()> on_user_scroll;
    ScrollAnimations animations;
};

bool is_navigation_key(guint key) {
    switch (key) {
    case GDK_KEY_Home: case GDK_KEY_KP_Home:
    case GDK_KEY_End: case GDK_KEY_KP_End:
    case GDK_KEY_Up: case GDK_KEY_KP_Up:
    case GDK_KEY_Down: case GDK_KEY_KP_Down:
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up:
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down:
        return true;
    default:
        return false;
    }
}

// Only a step the view can still follow counts.
bool can_move(GtkAdjustment* adjustment, double dy) {
    const double value = gtk_adjustment_get_value(adjustment);
    const double lower = gtk_adjustment_get_lower(adjustment);
    // The largest value the view can reach: with upper 1000 and page 300 it is 700. Content of 200
    // in a page of 300 would give -100, which is raised to a lower bound of 0, so neither
    // direction counts as movable.
    const double end = std::max(gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment), lower);
    return (dy < 0 && value > lower + kEdgeSlack) || (dy > 0 && value < end - kEdgeSlack);
}

// Makes a controller that only keeps `pointer_down` up to date. The caller passes it to a widget,
// which takes ownership.
GtkEventController* pointer_watch(std::shared_ptr<UserScrollTracker> tracker, GdkEventType down, GdkEventType up,
                                  GdkEventType cancel) {
    GtkEventController* legacy = gtk_event_controller_legacy_new();
    // The capture phase sees the event before the children do, so one that handles it cannot hide
    // it from the tracker.
    gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        legacy, "event", FALSE, [tracker, down, up, cancel](GtkEventControllerLegacy*, GdkEvent* event) -> gboolean {
            const GdkEventType type = gdk_event_get_event_type(event);
            if (type == down) tracker->pointer_down = true;
            else if (type == up || type == cancel) tracker->pointer_down = false;
            // Watching must not consume the event, or the view itself would no longer react to it.
            return FALSE;
        });
    return legacy;
}

// The widgets that already have an interrupt controller, kept per thread.
WidgetStore<bool>& interrupt_set() { return detail::per_thread<WidgetStore<bool>>(); }

} // namespace

// `on_user_scroll` is called without a test and must hold a function; the members of `animations`
// may be empty and are tested before use.
void attach_scroll_tracking(GtkWidget* scrolled_window, std::function<void()> on_user_scroll,
                            ScrollAnimations animations) {
    if (!GTK_IS_SCROLLED_WINDOW(scrolled_window)) return;
    auto* scroll = GTK_SCROLLED_WINDOW(scrolled_window);
    auto tracker = std::make_shared<UserScrollTracker>();
    tracker->on_user_scroll = std::move(on_user_scroll);
    tracker->animations = std::move(animations);
    // Taken once: the wheel and value handlers stay with this adjustment, so the view has to keep
    // it.
    GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(scroll);

    GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerScroll*, double, double)>(
        wheel, "scroll", FALSE, [tracker, vertical](GtkEventControllerScroll*, double, double dy) -> gboolean {
            // A wheel step is reported from the event itself, since it sets neither the pointer
            // flag nor the keyboard window that the value handler looks at. A step against an end
            // is not reported.
            if (can_move(vertical, dy)) tracker->on_user_scroll();
            return FALSE;
        });
    gtk_widget_add_controller(scrolled_window, wheel);
    gtk_widget_add_controller(scrolled_window, pointer_watch(tracker, GDK_TOUCH_BEGIN, GDK_TOUCH_END, GDK_TOUCH_CANCEL));
    // A mouse button has no cancel event, so the release is passed for both.
    if (GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(scroll))
        gtk_widget_add_controller(bar, pointer_watch(tracker, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_RELEASE));

    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE,
        [tracker, weak = WeakRef<GtkWidget>(scrolled_window)](GtkEventControllerKey*, guint key, guint, GdkModifierType) -> gboolean {
            if (!is_navigation_key(key)) return FALSE;
            // The animation has to end before the window opens; while one runs, the value handler
            // does not credit moves to the keyboard.
            if (auto view = weak.get(); view && tracker->animations.stop) tracker->animations.stop(view.get());
            tracker->keyboard_until = g_get_monotonic_time() + kKeyboardWindowUs;
            return FALSE;
        });
    gtk_widget_add_controller(scrolled_window, keys);

    connect<void(GtkAdjustment*)>(vertical, "value-changed", [tracker, weak = WeakRef<GtkWidget>(scrolled_window)](GtkAdjustment*) {
        const auto view = weak.get();
        const bool animated = view && tracker->animations.running && tracker->animations.running(view.get());
        // A key at 1,000,000 µs covers changes before 1,250,000 µs. An animation's own steps in
        // that time are the program's, but a held pointer counts even while one runs.
        const bool keyboard = g_get_monotonic_time() < tracker->keyboard_until && !animated;
        if (keyboard || tracker->pointer_down) tracker->on_user_scroll();
    });
}

void attach_animation_interrupt(GtkWidget* widget, std::function<void(GtkWidget*)> stop) {
    auto& wired = interrupt_set();
    // A second call for the same widget changes nothing: the first `stop` stays and the new one is
    // dropped.
    if (wired.contains(widget)) return;
    wired.insert(widget, true);
    GtkEventController* legacy = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        legacy, "event", FALSE, [stop = std::move(stop)](GtkEventControllerLegacy* controller, GdkEvent* event) -> gboolean {
            const GdkEventType type = gdk_event_get_event_type(event);
            // Only the start of an input interrupts; motion and releases leave the animation
            // running.
            if (type == GDK_BUTTON_PRESS || type == GDK_SCROLL || type == GDK_TOUCH_BEGIN)
                stop(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
            return FALSE;
        });
    gtk_widget_add_controller(widget, legacy);
}

} // namespace kuv::gtk
