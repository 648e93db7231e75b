#include "gesture_input.hpp"

#include "../lib/fixed_container.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/input.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/toolkit-gtk/widget_store.hpp>

#include <cmath>
#include <memory>
#include <optional>

namespace kuv::gtk::gestures {
namespace {

// What one widget's pointer handlers share.
struct PointerInput {
    std::optional<std::uint64_t> pointer_node;  // the node the drag gesture reports to
    bool clicks = false;                          // Tap or DoubleTap enabled
    bool pans = false;
    bool hover = false;
    bool scroll = false;
    ev::Point start;
    ev::Point last;
    bool moved = false;  // beyond the drag threshold: the release is no click
};

using Shared = std::shared_ptr<PointerInput>;

WidgetStore<Shared>& pointer_inputs() {
    static thread_local WidgetStore<Shared> inputs;
    return inputs;
}

double drag_threshold() {
    int threshold = 8;
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_get(settings, "gtk-dnd-drag-threshold", &threshold, nullptr);
    return std::max(threshold, 1);
}

ev::Point offset(ev::Point from, double dx, double dy) { return {from.x + dx, from.y + dy}; }

void report(const PointerInput& input, Event event) {
    if (input.pointer_node) deliver_event(*input.pointer_node, std::move(event));
}

void released(PointerInput& input, bool completed) {
    if (input.pans) report(input, ev::Pan{input.last, {input.last.x - input.start.x, input.last.y - input.start.y}, ev::Phase::Ended});
    report(input, ev::Press{input.last, ev::PressState::Released});
    if (completed && input.clicks && !input.moved) report(input, ev::Tap{input.last});
}

void attach_drag(GtkWidget* widget, const Shared& input) {
    GtkGesture* drag = gtk_gesture_drag_new();
    connect<void(GtkGestureDrag*, double, double)>(drag, "drag-begin", [input](GtkGestureDrag*, double x, double y) {
        input->start = input->last = {x, y};
        input->moved = false;
        report(*input, ev::Press{input->start, ev::PressState::Pressed});
        if (input->pans) report(*input, ev::Pan{input->start, {0, 0}, ev::Phase::Began});
    });
    connect<void(GtkGestureDrag*, double, double)>(drag, "drag-update", [input](GtkGestureDrag*, double dx, double dy) {
        input->last = offset(input->start, dx, dy);
        if (std::hypot(dx, dy) > drag_threshold()) input->moved = true;
        if (input->pans) report(*input, ev::Pan{input->last, {dx, dy}, ev::Phase::Changed});
    });
    connect<void(GtkGestureDrag*, double, double)>(drag, "drag-end", [input](GtkGestureDrag*, double dx, double dy) {
        input->last = offset(input->start, dx, dy);
        released(*input, true);
    });
    connect<void(GtkGesture*, GdkEventSequence*)>(drag, "cancel",
                                                  [input](GtkGesture*, GdkEventSequence*) { released(*input, false); });
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(drag));

    // The velocity GTK measured at the release; the pan tracker takes it
    // with the ended update when it comes first.
    GtkGesture* swipe = gtk_gesture_swipe_new();
    connect<void(GtkGestureSwipe*, double, double)>(swipe, "swipe", [input](GtkGestureSwipe*, double vx, double vy) {
        if (input->pans) report(*input, ev::Swipe{{vx, vy}, GestureKind::Pan});
    });
    gtk_gesture_group(swipe, drag);
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(swipe));
}

Shared input_of(GtkWidget* widget) {
    if (const Shared* found = pointer_inputs().find(widget)) return *found;
    auto created = std::make_shared<PointerInput>();
    pointer_inputs().insert(widget, created);
    return created;
}

} // namespace

void attach_gesture_input(GtkWidget* widget, std::uint64_t node_key, GestureKind kind) {
    const Shared input = input_of(widget);
    switch (kind) {
    case GestureKind::Hover:
        fixed::make_targetable(widget);
        if (!std::exchange(input->hover, true)) attach_hover(widget, node_key);
        return;
    case GestureKind::Scroll:
        fixed::make_targetable(widget);
        if (!std::exchange(input->scroll, true)) attach_scroll(widget, node_key);
        return;
    case GestureKind::Tap:
    case GestureKind::DoubleTap: input->clicks = true; break;
    case GestureKind::Pan: input->pans = true; break;
    case GestureKind::LongPress:
    case GestureKind::Press: break;
    default: return;
    }
    fixed::make_targetable(widget);
    if (input->pointer_node) return;
    input->pointer_node = node_key;
    attach_drag(widget, input);
}

} // namespace kuv::gtk::gestures
