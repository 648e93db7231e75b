/*
 * Turns GTK gesture signals and raw pointer events into framework events and delivers them to a
 * node by its key. attach_gesture_input finds or makes the widget's one shared record, then either
 * adds a controller once for the kind or sets a flag that the drag gesture's handlers read at each
 * event, so a kind enabled later changes what a gesture already in place reports. Raw events go
 * another way: touch_change sorts them, event_point_in_widget places them and TouchPoints builds
 * the report. Gestures pass through add_grouped, which needs them on the widget before it groups
 * them.
 */
#include "gesture_input.hpp"

#include "touch_points.hpp"

#include "../input/pointer_targets.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/input.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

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
    // This flag and the ones below down to rotate record that the kind's controller is in place,
    // so asking again adds no second one.
    bool hover = false;
    bool scroll = false;
    bool touches = false;
    bool pinch = false;
    bool rotate = false;
    // Weak, since the widget owns its controllers and this record must not keep a removed gesture
    // alive.
    WeakRef<GtkGesture> group_leader;  // the widget's first gesture
    // Where the latest drag began and where it got to, in the widget's coordinates; their
    // difference is the pan's translation.
    ev::Point start;
    ev::Point last;
    bool moved = false;  // beyond the drag threshold: the release is no click
};

using Shared = std::shared_ptr<PointerInput>;

WidgetStore<Shared>& pointer_inputs() {
    static thread_local WidgetStore<Shared> inputs;
    return inputs;
}

// How far a press may travel and still count as a click: GTK's setting, 8 when there are no
// settings to ask, and at least 1 so that a setting of 0 still allows a slight tremor.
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

// The end of a drag, finished or cancelled. The pan ends first, then the pointer is released, and
// the tap comes last, only for a completed drag that never passed the threshold.
void released(PointerInput& input, bool completed) {
    if (input.pans) report(input, ev::Pan{input.last, {input.last.x - input.start.x, input.last.y - input.start.y}, ev::Phase::Ended});
    report(input, ev::Press{input.last, ev::PressState::Released});
    if (completed && input.clicks && !input.moved) report(input, ev::Tap{input.last});
}

// Every gesture of a widget joins the group of its first one, so a claim of
// a sequence holds for all of them.
void add_grouped(GtkWidget* widget, PointerInput& input, GtkGesture* gesture) {
    // Adding comes first because GTK groups only gestures of the same widget; the widget also
    // takes ownership of the gesture here.
    gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(gesture));
    const auto leader = input.group_leader.get();
    // A leader that is gone or was taken off the widget cannot lead: the new gesture then starts a
    // group and later ones join it.
    if (leader && gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(leader.get())) == widget)
        gtk_gesture_group(gesture, leader.get());
    else
        input.group_leader = WeakRef<GtkGesture>(gesture);
}

// The modifiers held with the press or release, for the handlers it reaches.
void note_modifiers(GtkGestureDrag* drag) {
    note_pointer_modifiers(modifier_bits(gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(drag))));
}

void attach_drag(GtkWidget* widget, const Shared& input) {
    GtkGesture* drag = gtk_gesture_drag_new();
    connect<void(GtkGestureDrag*, double, double)>(drag, "drag-begin", [input](GtkGestureDrag* gesture, double x, double y) {
        // Comes before the press is reported, or its handlers could find the modifiers of an
        // earlier event.
        note_modifiers(gesture);
        input->start = input->last = {x, y};
        input->moved = false;
        report(*input, ev::Press{input->start, ev::PressState::Pressed});
        if (input->pans) report(*input, ev::Pan{input->start, {0, 0}, ev::Phase::Began});
    });
    connect<void(GtkGestureDrag*, double, double)>(drag, "drag-update", [input](GtkGestureDrag*, double dx, double dy) {
        input->last = offset(input->start, dx, dy);
        // Once set it stays set until the next press, so a pointer that wanders off and returns
        // makes no tap. With a threshold of 8, an offset of (5, 6) is 7.8 away and still a click,
        // while (6, 6) is 8.5 away and is not.
        if (std::hypot(dx, dy) > drag_threshold()) input->moved = true;
        if (input->pans) report(*input, ev::Pan{input->last, {dx, dy}, ev::Phase::Changed});
    });
    connect<void(GtkGestureDrag*, double, double)>(drag, "drag-end", [input](GtkGestureDrag* gesture, double dx, double dy) {
        note_modifiers(gesture);
        input->last = offset(input->start, dx, dy);
        released(*input, true);
    });
    connect<void(GtkGesture*, GdkEventSequence*)>(drag, "cancel",
                                                  [input](GtkGesture*, GdkEventSequence*) { released(*input, false); });
    add_grouped(widget, *input, drag);

    // The velocity GTK measured at the release; the pan tracker takes it
    // with the ended update when it comes first.
    GtkGesture* swipe = gtk_gesture_swipe_new();
    connect<void(GtkGestureSwipe*, double, double)>(swipe, "swipe", [input](GtkGestureSwipe*, double vx, double vy) {
        if (input->pans) report(*input, ev::Swipe{{vx, vy}, GestureKind::Pan});
    });
    add_grouped(widget, *input, swipe);
}

// Where the event happened, in the widget's coordinates.
std::optional<ev::Point> event_point_in_widget(GtkWidget* widget, GdkEvent* event) {
    double x = 0, y = 0;
    GtkNative* native = gtk_widget_get_native(widget);
    if (!native || !gdk_event_get_position(event, &x, &y)) return std::nullopt;
    // GDK gives positions relative to the surface, while the native widget may start further in,
    // for instance inside a window's shadow. With a position of 120 and a transform of 20 the
    // point in the native widget is 100.
    double surface_x = 0, surface_y = 0;
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    const graphene_point_t in_native = GRAPHENE_POINT_INIT(static_cast<float>(x - surface_x), static_cast<float>(y - surface_y));
    graphene_point_t in_widget;
    if (!gtk_widget_compute_point(GTK_WIDGET(native), widget, &in_native, &in_widget)) return std::nullopt;
    return ev::Point{in_widget.x, in_widget.y};
}

// The pressure the event carries. GTK hands some pointer events on without
// axes, and asking such an event for an axis reads through a null pointer.
std::optional<double> event_pressure(GdkEvent* event) {
    double* axes = nullptr;
    guint count = 0;
    if (!gdk_event_get_axes(event, &axes, &count) || axes == nullptr || count <= GDK_AXIS_PRESSURE) return std::nullopt;
    return axes[GDK_AXIS_PRESSURE];
}

// What a raw pointer event changes in the list of pointers down, if anything:
// the mouse with its primary button, or a touch sequence.
std::optional<TouchChange> touch_change(GdkEvent* event) {
    TouchChange change;
    // Emulated events repeat a touch as mouse events; counting them would put the same finger in
    // the list twice.
    const bool emulated = gdk_event_get_pointer_emulated(event);
    switch (gdk_event_get_event_type(event)) {
    case GDK_MOTION_NOTIFY:
        if (emulated) return std::nullopt;
        // Motion counts as a change whether or not the button is held; TouchPoints drops it when
        // the mouse is not down.
        change.phase = ev::TouchPhase::Moved;
        break;
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        if (emulated || gdk_button_event_get_button(event) != GDK_BUTTON_PRIMARY) return std::nullopt;
        change.phase = gdk_event_get_event_type(event) == GDK_BUTTON_PRESS ? ev::TouchPhase::Began : ev::TouchPhase::Ended;
        break;
    case GDK_TOUCH_BEGIN: change.phase = ev::TouchPhase::Began; break;
    case GDK_TOUCH_UPDATE: change.phase = ev::TouchPhase::Moved; break;
    case GDK_TOUCH_END: change.phase = ev::TouchPhase::Ended; break;
    case GDK_TOUCH_CANCEL: change.phase = ev::TouchPhase::Cancelled; break;
    default: return std::nullopt;
    }
    const auto type = gdk_event_get_event_type(event);
    // Only touch events are asked for a sequence; the mouse keeps the null one, which is its
    // identity in TouchPoints.
    if (type == GDK_TOUCH_BEGIN || type == GDK_TOUCH_UPDATE || type == GDK_TOUCH_END || type == GDK_TOUCH_CANCEL)
        change.sequence = gdk_event_get_event_sequence(event);
    if (const auto pressure = event_pressure(event)) change.pressure = *pressure;
    change.kind = pointer_source_kind(event).value_or(change.sequence ? PointerDevice::Touch : PointerDevice::Mouse);
    return change;
}

// Every pointer down or moving on the widget, reported whole as `Pointer`.
// In the capture phase, so children that take the pointer do not hide it;
// the event always goes on.
void attach_touches(GtkWidget* widget, std::uint64_t node_key) {
    // Shared by both handlers below, so the unmap cancels exactly the pointers that the events put
    // down.
    auto points = std::make_shared<TouchPoints>();
    GtkEventController* legacy = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        legacy, "event", FALSE, [node_key, points](GtkEventControllerLegacy* controller, GdkEvent* event) -> gboolean {
            GtkWidget* target = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            auto change = touch_change(event);
            const auto at = change ? event_point_in_widget(target, event) : std::nullopt;
            if (!at) return FALSE;
            change->at = *at;
            if (auto report = points->update(*change)) deliver_event(node_key, ev::Pointer{std::move(*report)});
            return FALSE;
        });
    gtk_widget_add_controller(widget, legacy);
    // An unmapped widget gets no more pointer events, so the releases would be missing; cancelling
    // empties the list and lets the next press start afresh.
    connect<void(GtkWidget*)>(widget, "unmap", [node_key, points](GtkWidget*) {
        if (auto report = points->cancel()) deliver_event(node_key, ev::Pointer{std::move(*report)});
    });
}

ev::Point gesture_centre(GtkGesture* gesture) {
    double x = 0, y = 0;
    if (!gtk_gesture_get_bounding_box_center(gesture, &x, &y)) return {};
    return {x, y};
}

// The scale GTK gives is relative to the start of the gesture, so the gesture begins at 1.0, and
// 2.0 means the fingers are twice as far apart as they were then.
void attach_pinch(GtkWidget* widget, PointerInput& input, std::uint64_t node_key) {
    GtkGesture* zoom = gtk_gesture_zoom_new();
    connect<void(GtkGesture*, GdkEventSequence*)>(zoom, "begin", [node_key](GtkGesture* gesture, GdkEventSequence*) {
        deliver_event(node_key, ev::Pinch{1.0, gesture_centre(gesture), ev::Phase::Began});
    });
    connect<void(GtkGestureZoom*, double)>(zoom, "scale-changed", [node_key](GtkGestureZoom* gesture, double scale) {
        deliver_event(node_key, ev::Pinch{scale, gesture_centre(GTK_GESTURE(gesture)), ev::Phase::Changed});
    });
    connect<void(GtkGesture*, GdkEventSequence*)>(zoom, "end", [node_key](GtkGesture* gesture, GdkEventSequence*) {
        deliver_event(node_key, ev::Pinch{gtk_gesture_zoom_get_scale_delta(GTK_GESTURE_ZOOM(gesture)),
                                          gesture_centre(gesture), ev::Phase::Ended});
    });
    add_grouped(widget, input, zoom);
}

void attach_rotate(GtkWidget* widget, PointerInput& input, std::uint64_t node_key) {
    auto angle = std::make_shared<RotationAngle>();
    GtkGesture* rotate = gtk_gesture_rotate_new();
    connect<void(GtkGesture*, GdkEventSequence*)>(rotate, "begin", [node_key, angle](GtkGesture* gesture, GdkEventSequence*) {
        angle->begin();
        deliver_event(node_key, ev::Rotate{0, gesture_centre(gesture), ev::Phase::Began});
    });
    // GTK's first value, the absolute angle, is not used. The delta is the change since the
    // gesture began, not since the last signal, and RotationAngle relies on that.
    connect<void(GtkGestureRotate*, double, double)>(
        rotate, "angle-changed", [node_key, angle](GtkGestureRotate* gesture, double, double delta) {
            deliver_event(node_key, ev::Rotate{angle->changed(delta), gesture_centre(GTK_GESTURE(gesture)), ev::Phase::Changed});
        });
    connect<void(GtkGesture*, GdkEventSequence*)>(rotate, "end", [node_key, angle](GtkGesture* gesture, GdkEventSequence*) {
        deliver_event(node_key, ev::Rotate{angle->total(), gesture_centre(gesture), ev::Phase::Ended});
    });
    add_grouped(widget, input, rotate);
}

Shared input_of(GtkWidget* widget) {
    if (auto found = pointer_inputs().get(widget)) return *found;
    auto created = std::make_shared<PointerInput>();
    pointer_inputs().insert(widget, created);
    return created;
}

} // namespace

void attach_gesture_input(GtkWidget* widget, std::uint64_t node_key, GestureKind kind) {
    const Shared input = input_of(widget);
    switch (kind) {
    case GestureKind::Hover:
        make_targetable(widget);
        if (!std::exchange(input->hover, true)) attach_hover(widget, node_key);
        return;
    case GestureKind::Scroll:
        make_targetable(widget);
        if (!std::exchange(input->scroll, true)) attach_scroll(widget, node_key);
        return;
    case GestureKind::Touches:
        make_targetable(widget);
        if (!std::exchange(input->touches, true)) attach_touches(widget, node_key);
        return;
    case GestureKind::Pinch:
        make_targetable(widget);
        if (!std::exchange(input->pinch, true)) attach_pinch(widget, *input, node_key);
        return;
    case GestureKind::Rotate:
        make_targetable(widget);
        if (!std::exchange(input->rotate, true)) attach_rotate(widget, *input, node_key);
        return;
    case GestureKind::Tap:
    // Tap, DoubleTap and Pan raise their flag before the early return below, so they also take
    // effect on a widget whose drag gesture is already there.
    case GestureKind::DoubleTap: input->clicks = true; break;
    case GestureKind::Pan: input->pans = true; break;
    case GestureKind::LongPress:
    case GestureKind::Press: break;
    default: return;
    }
    make_targetable(widget);
    // A second drag gesture would report each press twice, so a later node adds none and the first
    // stays the one reported to.
    if (input->pointer_node) return;
    // Set before the handlers exist, since report drops an event that has no node.
    input->pointer_node = node_key;
    attach_drag(widget, input);
}

void add_gesture_controller(GtkWidget* widget, GtkGesture* gesture) { add_grouped(widget, *input_of(widget), gesture); }

} // namespace kuv::gtk::gestures
