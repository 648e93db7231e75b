/*
 * Turns GTK motion and scroll signals into Hover and Scroll events for one node. Each attach call
 * adds a new controller to the widget, whose handlers hold the node key and deliver directly.
 */
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/input.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <memory>

namespace kuv::gtk {
namespace {

// Points per wheel step.
constexpr double kWheelStep = 40;

} // namespace

void attach_hover(GtkWidget* widget, std::uint64_t node_key) {
    GtkEventController* motion = gtk_event_controller_motion_new();
    // The leave signal carries no coordinates, so the last point from enter or motion is kept
    // here, shared by the handlers, and reported again with the Left phase.
    auto last = std::make_shared<ev::Point>();
    auto report = [node_key, last](ev::HoverPhase phase) {
        return [node_key, last, phase](GtkEventControllerMotion*, double x, double y) {
            *last = {x, y};
            deliver_event(node_key, ev::Hover{*last, phase});
        };
    };
    connect<void(GtkEventControllerMotion*, double, double)>(motion, "enter", report(ev::HoverPhase::Entered));
    connect<void(GtkEventControllerMotion*, double, double)>(motion, "motion", report(ev::HoverPhase::Moved));
    connect<void(GtkEventControllerMotion*)>(motion, "leave", [node_key, last](GtkEventControllerMotion*) {
        deliver_event(node_key, ev::Hover{*last, ev::HoverPhase::Left});
    });
    gtk_widget_add_controller(widget, motion);
}

void attach_scroll(GtkWidget* widget, std::uint64_t node_key) {
    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    // A canvas scrolls what it draws itself; any other widget only watches
    // the scroll on its way to what lies beneath (a scroll view, a list).
    const bool watches = !GTK_IS_DRAWING_AREA(widget);
    if (watches) gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
    connect<void(GtkEventControllerScroll*)>(scroll, "scroll-begin", [node_key](GtkEventControllerScroll*) {
        deliver_event(node_key, ev::Scroll{{}, {}, ev::Phase::Began});
    });
    connect<gboolean(GtkEventControllerScroll*, double, double)>(
        scroll, "scroll", TRUE, [node_key, watches](GtkEventControllerScroll* controller, double dx, double dy) -> gboolean {
            // A wheel reports steps and a touchpad reports distances, so only wheel values are
            // scaled. The signs are flipped: one wheel step down, dy 1, becomes -40, and a
            // touchpad dy of 3 becomes -3.
            const double factor =
                gtk_event_controller_scroll_get_unit(controller) == GDK_SCROLL_UNIT_WHEEL ? kWheelStep : 1.0;
            deliver_event(node_key, ev::Scroll{{-dx * factor, -dy * factor}, {}, ev::Phase::Changed});
            // A watching widget returns FALSE so the scroll goes on to the widgets inside it; a
            // canvas returns TRUE and ends it there.
            return watches ? FALSE : TRUE;
        });
    connect<void(GtkEventControllerScroll*)>(scroll, "scroll-end", [node_key](GtkEventControllerScroll*) {
        deliver_event(node_key, ev::Scroll{{}, {}, ev::Phase::Ended});
    });
    gtk_widget_add_controller(widget, scroll);
}

} // namespace kuv::gtk
