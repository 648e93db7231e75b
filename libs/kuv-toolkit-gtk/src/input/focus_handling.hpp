// How widgets join the keyboard focus and tell their nodes about it.
//
// A focusable widget takes the focus when the user presses on it, even on a
// part of it that cannot take the focus itself (a label inside a focusable
// container), but leaves the press to a focusable widget inside it. Its node
// hears `FocusChanged` as the widget's focus changes. A request to focus a
// widget that is in no window yet is kept until the widget is mapped. A
// window's focus children lead to its focus and nowhere else.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>

namespace kuv::gtk {

// Lets the widget join or leave the focus order. Joining the first time
// also wires it: the focus report to the node (unless the widget reports
// its focus already), its keyboard, the press that focuses it and the focus
// ring. Leaving keeps that wiring, so joining again adds nothing.
void set_widget_focusable(GtkWidget* widget, std::uint64_t node_key, bool focusable);

// A canvas is focusable from the start: a press on it focuses it and it
// shows the focus ring.
void make_canvas_focusable(GtkWidget* canvas);

// Runs `take` on the widget now when it is in a window, shown or not (GTK
// keeps the focus of a window, and a split view brings forward the pane the
// keyboard enters), else once the widget is mapped: GTK drops the request
// of a widget outside any window. The latest request wins: an earlier one
// still waiting is dropped.
void focus_when_in_window(GtkWidget* widget, std::function<void(GtkWidget*)> take);
// Drops the request still waiting for this widget, if any.
void drop_focus_request(GtkWidget* widget);

// GTK 4.8 leaves a container's focus child set after the focus has left
// it, and Tab into that container tries only the child it still names: when
// that child is hidden (the page a sidebar entry replaced), Tab passes over
// the whole container, and a pane with the list and the details drops out
// of the chain. Each change of the window's focus forgets the focus
// children that no longer lead to it. Once per window.
void forget_focus_children_off_the_path(GtkWindow* window);

} // namespace kuv::gtk
