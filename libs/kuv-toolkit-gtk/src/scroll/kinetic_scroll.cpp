/*
 * Turns the scroll, touch, scroll bar and adjustment signals of a scrolled window into one phase:
 * Idle, User or Decelerating. The handlers share one state object, which their closures keep
 * alive, while the timer and the idle hold it weakly. Input moves the phase to User; a timer, the
 * end of a gesture or the release of the bar brings it back to Idle. The event handlers return
 * FALSE, so scrolling itself goes on as usual.
 */
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/scrolling.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <cmath>
#include <memory>

namespace kuv::gtk {
namespace {

// Counted from the last wheel event, as each one restarts the timer.
constexpr std::uint32_t kWheelSettleMs = 150;
// Counted from the last movement while decelerating, as watch_adjustment restarts the timer on
// each change of value.
constexpr std::uint32_t kDecelerationSettleMs = 100;
// A final speed up to this counts as standing still, so no Decelerating phase is reported.
constexpr double kStillSpeed = 1;

// Shared by the view's handlers and its settle timer.
struct KineticScrollState : std::enable_shared_from_this<KineticScrollState> {
    std::uint64_t node = 0;
    ev::ScrollingPhase state = ev::ScrollingPhase::Idle;
    // 0 while no timer runs.
    guint settle_timer = 0;
    // Set between "scroll-begin" and "scroll-end", which tells a gesture's scroll events from a
    // wheel's.
    bool gesture_active = false;
    // A touch, or a button on a scroll bar, is held down. It changes no phase by itself; movement
    // of an adjustment does.
    bool pointer_down = false;
    // A gesture ended and it is not yet known whether it flings.
    bool end_pending = false;

    ~KineticScrollState() { stop_timer(); }

    void report(ev::ScrollingPhase phase) {
        // Handlers may report the same phase many times in a row; an event goes out only on a
        // change.
        if (state == phase) return;
        state = phase;
        deliver_event(node, ev::ScrollingChanged{phase});
    }
    void stop_timer() {
        // The id is cleared as the source is removed, so a second stop finds 0 and does not remove
        // a source that is gone.
        if (settle_timer != 0) g_source_remove(std::exchange(settle_timer, 0));
    }
    void settle() {
        stop_timer();
        report(ev::ScrollingPhase::Idle);
    }
    void restart_timer(std::uint32_t delay_ms) {
        stop_timer();
        settle_timer = timeout_add_once(delay_ms, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                // The source ends after this one run, so its id must be forgotten or a later
                // stop_timer would try to remove it.
                self->settle_timer = 0;
                self->report(ev::ScrollingPhase::Idle);
            }
        });
    }
};

using SharedState = std::shared_ptr<KineticScrollState>;

void watch_scroll_controller(GtkWidget* window, const SharedState& state) {
    // The kinetic flag is what makes the controller emit "decelerate".
    GtkEventController* scroll = gtk_event_controller_scroll_new(
        static_cast<GtkEventControllerScrollFlags>(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES | GTK_EVENT_CONTROLLER_SCROLL_KINETIC));
    gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
    connect<void(GtkEventControllerScroll*)>(scroll, "scroll-begin", [state](GtkEventControllerScroll*) {
        state->gesture_active = true;
        state->report(ev::ScrollingPhase::User);
    });
    connect<gboolean(GtkEventControllerScroll*, double, double)>(
        scroll, "scroll", FALSE, [state](GtkEventControllerScroll*, double, double) -> gboolean {
            if (state->gesture_active) return FALSE;
            // A wheel has no begin and no end: only time tells it stopped.
            state->report(ev::ScrollingPhase::User);
            state->restart_timer(kWheelSettleMs);
            return FALSE;
        });
    connect<void(GtkEventControllerScroll*)>(scroll, "scroll-end", [state](GtkEventControllerScroll*) {
        state->gesture_active = false;
        state->end_pending = true;
        // "decelerate" follows "scroll-end" when the gesture flings.
        defer_idle([weak = std::weak_ptr<KineticScrollState>(state)] {
            const auto self = weak.lock();
            // After a fling, "decelerate" has already cleared end_pending and this does nothing.
            // Otherwise the flag is still set and the scroll settles here.
            if (!self || !std::exchange(self->end_pending, false)) return;
            self->settle();
        });
    });
    connect<void(GtkEventControllerScroll*, double, double)>(
        scroll, "decelerate", [state](GtkEventControllerScroll*, double vx, double vy) {
            state->end_pending = false;
            if (state->state == ev::ScrollingPhase::Idle) return;
            // The speed is the length of the velocity vector: 3 across and 4 down make 5, which is
            // over the limit.
            if (std::hypot(vx, vy) > kStillSpeed) {
                state->report(ev::ScrollingPhase::Decelerating);
                state->restart_timer(kDecelerationSettleMs);
            } else {
                state->settle();
            }
        });
    gtk_widget_add_controller(window, scroll);
}

void watch_touches(GtkWidget* window, const SharedState& state) {
    GtkEventController* legacy = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        legacy, "event", FALSE, [state](GtkEventControllerLegacy*, GdkEvent* event) -> gboolean {
            const GdkEventType type = gdk_event_get_event_type(event);
            if (type == GDK_TOUCH_BEGIN) {
                state->pointer_down = true;
            } else if (type == GDK_TOUCH_END || type == GDK_TOUCH_CANCEL) {
                state->pointer_down = false;
                // A tap that moved nothing never reached User and stays silent. After a drag the
                // view may coast: each change of value renews the timer, and without any the phase
                // ends after the first delay.
                if (state->state == ev::ScrollingPhase::User) {
                    state->report(ev::ScrollingPhase::Decelerating);
                    state->restart_timer(kDecelerationSettleMs);
                }
            }
            return FALSE;
        });
    gtk_widget_add_controller(window, legacy);
}

void watch_scroll_bar(GtkWidget* bar, const SharedState& state) {
    if (!bar) return;
    GtkEventController* legacy = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        legacy, "event", FALSE, [state](GtkEventControllerLegacy*, GdkEvent* event) -> gboolean {
            const GdkEventType type = gdk_event_get_event_type(event);
            if (type == GDK_BUTTON_PRESS) {
                state->pointer_down = true;
            } else if (type == GDK_BUTTON_RELEASE) {
                state->pointer_down = false;
                // Releasing the bar goes straight to Idle, with no Decelerating phase in between.
                state->settle();
            }
            return FALSE;
        });
    gtk_widget_add_controller(bar, legacy);
}

void watch_adjustment(GtkAdjustment* adjustment, const SharedState& state) {
    connect<void(GtkAdjustment*)>(adjustment, "value-changed", [state](GtkAdjustment*) {
        // With the pointer held, the first movement starts the User phase; while decelerating,
        // each movement puts off Idle. Wheel steps pass through here without effect, since their
        // timer is restarted by the "scroll" handler.
        if (state->pointer_down && state->state != ev::ScrollingPhase::User) state->report(ev::ScrollingPhase::User);
        else if (state->state == ev::ScrollingPhase::Decelerating) state->restart_timer(kDecelerationSettleMs);
    });
}

} // namespace

void attach_kinetic_scroll(GtkWidget* scrolled_window, std::uint64_t node_key) {
    if (!GTK_IS_SCROLLED_WINDOW(scrolled_window)) return;
    auto* scroll = GTK_SCROLLED_WINDOW(scrolled_window);
    // One state serves both axes, so a diagonal scroll is reported as one.
    auto state = std::make_shared<KineticScrollState>();
    state->node = node_key;
    watch_scroll_controller(scrolled_window, state);
    watch_touches(scrolled_window, state);
    watch_scroll_bar(gtk_scrolled_window_get_hscrollbar(scroll), state);
    watch_scroll_bar(gtk_scrolled_window_get_vscrollbar(scroll), state);
    watch_adjustment(gtk_scrolled_window_get_hadjustment(scroll), state);
    watch_adjustment(gtk_scrolled_window_get_vadjustment(scroll), state);
}

} // namespace kuv::gtk
