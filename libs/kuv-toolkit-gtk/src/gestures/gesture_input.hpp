// Pointer input for the framework's gesture recognisers (kuv-gesture): GTK
// delivers only what happened to the pointer, as the pump expects it, and
// the recognisers decide what is a tap, a double tap, a long press or a pan,
// so recognition is the same on every toolkit and in headless tests.
//
// One drag gesture per widget serves every pointer kind: its begin is a
// press, its end a release followed by a click when the pointer stayed
// within GTK's drag threshold; with Pan enabled its updates are pan updates
// and a swipe gesture hands the release velocity on.
#pragma once

#include <kuv/core/event.hpp>

#include <gtk/gtk.h>

#include <cstdint>

namespace kuv::gtk::gestures {

// Wires the widget for the kind on behalf of the node; the first node that
// enables a kind on a widget keeps it. Hover, Scroll, Touches (every pointer
// down, reported whole), Pinch and Rotate (GTK's zoom and rotate gestures)
// get controllers of their own and are no input of the recognisers.
void attach_gesture_input(GtkWidget* widget, std::uint64_t node_key, GestureKind kind);

// Adds a gesture to the widget in the group of the widget's other gestures,
// so a claim of a sequence holds for all of them.
void add_gesture_controller(GtkWidget* widget, GtkGesture* gesture);

} // namespace kuv::gtk::gestures
