/*
 * Wires widgets into the keyboard focus and reports their focus changes to nodes through
 * deliver_event. Marks in object data and the toolkit's focus_hooks keep set_widget_focusable and
 * the window hook from wiring twice, so attach_focus_tracking must run before a widget first
 * becomes focusable for its mark to count. A request for a widget outside a window waits in one
 * slot per thread, which the map signal, a newer request or a drop empties.
 */
#include "focus_handling.hpp"

#include "pointer_targets.hpp"

#include "../gestures/gesture_input.hpp"
#include "../lib/toolkit_state.hpp"
#include "../theme/display_css.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/input.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <utility>

namespace kuv::gtk {
namespace {

// Widget data: the widget reports its focus already (a focus controller of
// its own).
constexpr const char* kFocusReported = "kuv-focus-reported";

// Window data: the window forgets focus children off the path to its focus.
constexpr const char* kForgetsFocusChildren = "kuv-forgets-focus-children";

void mark(GtkWidget* widget, const char* key) { g_object_set_data(G_OBJECT(widget), key, GINT_TO_POINTER(1)); }
bool marked(GtkWidget* widget, const char* key) { return g_object_get_data(G_OBJECT(widget), key) != nullptr; }

void report_has_focus(GtkWidget* widget, std::uint64_t node_key) {
    mark(widget, kFocusReported);
    // This property is about the widget itself, so focus on a descendant does not count here. The
    // enter and leave signals in attach_focus_tracking also cover descendants.
    connect<void(GObject*, GParamSpec*)>(widget, "notify::has-focus", [node_key](GObject* object, GParamSpec*) {
        deliver_event(node_key, ev::FocusChanged{gtk_widget_has_focus(GTK_WIDGET(object)) != FALSE});
    });
}

// A press focuses the widget unless something focusable inside it lies
// under the pointer: that one takes the focus itself. The press goes on to
// the widgets beneath either way.
void click_to_focus(GtkGestureClick* click, double x, double y) {
    GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(click));
    if (!widget) return;
    // Climbs from the deepest widget under the pointer, so a press on a plain label inside a
    // focusable button stops at the button. If nothing is picked, or only the widget itself, the
    // loop does not run and the widget takes the focus.
    for (GtkWidget* at = gtk_widget_pick(widget, x, y, GTK_PICK_DEFAULT); at && at != widget;
         at = gtk_widget_get_parent(at))
        if (gtk_widget_get_focusable(at)) return;
    gtk_widget_grab_focus(widget);
}

void add_click_to_focus(GtkWidget* widget) {
    GtkGesture* click = gtk_gesture_click_new();
    // In the capture phase the gesture sees the press before the gestures of the widgets inside,
    // which could otherwise claim it first.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
    connect<void(GtkGestureClick*, int, double, double)>(
        click, "pressed", [](GtkGestureClick* gesture, int, double x, double y) { click_to_focus(gesture, x, y); });
    gestures::add_gesture_controller(widget, click);
}

void show_focus_ring(GtkWidget* widget) {
    detail::install_display_css();
    gtk_widget_add_css_class(widget, "kuv-focusable");
}

// The one request waiting for its widget to be mapped.
struct PendingFocus {
    // Weak, so a waiting request neither keeps its widget alive nor points at a destroyed one.
    WeakRef<GtkWidget> widget;
    gulong handler = 0;
};

PendingFocus& pending_focus() {
    static thread_local PendingFocus pending;
    return pending;
}

void drop_pending_focus() {
    // The handler is disconnected only while the widget still exists, since signal handlers go
    // with their object. The slot is cleared in either case, so calling this with nothing pending
    // does no harm.
    PendingFocus& pending = pending_focus();
    if (const auto widget = pending.widget.get(); widget && pending.handler)
        g_signal_handler_disconnect(widget.get(), pending.handler);
    pending = {};
}

// With no focus at all nothing is on the path, so forget_focus_children_under then clears each
// focus child it finds.
bool is_on_focus_path(GtkWidget* child, GtkWidget* focus) {
    return focus != nullptr && (child == focus || gtk_widget_is_ancestor(focus, child));
}

// Walks the whole tree and not just the path, because a stale focus child sits in a branch the
// focus has left. With a list and a details pane in one box and the focus in the details, the box
// keeps the details as its focus child while the list forgets its row.
void forget_focus_children_under(GtkWidget* widget, GtkWidget* focus) {
    if (GtkWidget* remembered = gtk_widget_get_focus_child(widget); remembered != nullptr && !is_on_focus_path(remembered, focus))
        gtk_widget_set_focus_child(widget, nullptr);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        forget_focus_children_under(child, focus);
}

} // namespace

void attach_focus_tracking(GtkWidget* widget, std::uint64_t node_key) {
    // Makes set_widget_focusable skip its own report; without the mark the node would hear focus
    // changes from both.
    mark(widget, kFocusReported);
    GtkEventController* focus = gtk_event_controller_focus_new();
    connect<void(GtkEventControllerFocus*)>(focus, "enter", [node_key](GtkEventControllerFocus*) {
        deliver_event(node_key, ev::FocusChanged{true});
    });
    connect<void(GtkEventControllerFocus*)>(focus, "leave", [node_key](GtkEventControllerFocus*) {
        deliver_event(node_key, ev::FocusChanged{false});
    });
    gtk_widget_add_controller(widget, focus);
}

void set_widget_focusable(GtkWidget* widget, std::uint64_t node_key, bool focusable) {
    gtk_widget_set_focusable(widget, focusable);
    // Turning this off also bars the focus from the widget's descendants, not only from the
    // widget.
    gtk_widget_set_can_focus(widget, focusable);
    if (!focusable) return;
    make_targetable(widget);
    // A canvas carries its focus handling from the start.
    if (GTK_IS_DRAWING_AREA(widget)) return;
    auto& focus_hooks = detail::toolkit_state().focus_hooks;
    if (focus_hooks.contains(widget)) return;
    focus_hooks.insert(widget, true);
    if (!marked(widget, kFocusReported)) report_has_focus(widget, node_key);
    attach_text_input(widget, node_key);
    add_click_to_focus(widget);
    show_focus_ring(widget);
}

// Meant to be called once per canvas: there is no check as in set_widget_focusable, and each call
// creates another click gesture.
void make_canvas_focusable(GtkWidget* canvas) {
    gtk_widget_set_focusable(canvas, TRUE);
    gtk_widget_set_can_focus(canvas, TRUE);
    add_click_to_focus(canvas);
    show_focus_ring(canvas);
}

void focus_when_in_window(GtkWidget* widget, std::function<void(GtkWidget*)> take) {
    // Dropped before the root is looked at, so a request that runs at once also cancels an older
    // one still waiting.
    drop_pending_focus();
    if (gtk_widget_get_root(widget) != nullptr) {
        take(widget);
        return;
    }
    PendingFocus& pending = pending_focus();
    pending.widget = WeakRef<GtkWidget>(widget);
    pending.handler = connect<void(GtkWidget*)>(widget, "map", [take = std::move(take)](GtkWidget* mapped) {
        const auto run = take;  // the handler goes with the request
        // The slot is emptied before the callback runs, so a new request made inside the callback
        // is not thrown away afterwards.
        drop_pending_focus();
        run(mapped);
    });
}

void drop_focus_request(GtkWidget* widget) {
    if (pending_focus().widget.is(widget)) drop_pending_focus();
}

void forget_focus_children_off_the_path(GtkWindow* window) {
    if (marked(GTK_WIDGET(window), kForgetsFocusChildren)) return;
    mark(GTK_WIDGET(window), kForgetsFocusChildren);
    connect<void(GtkWindow*, GParamSpec*)>(window, "notify::focus-widget", [](GtkWindow* changed, GParamSpec*) {
        forget_focus_children_under(GTK_WIDGET(changed), gtk_root_get_focus(GTK_ROOT(changed)));
    });
}

} // namespace kuv::gtk
