// Translation of GTK input into the framework's events.
#pragma once

#include <kuv/core/event.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

namespace kuv::gtk {

// The kind of pointer behind an event: motion, button presses and proximity
// (not emulated from touch) and touch begin and update are classified; none
// when the event says nothing about the pointer.
std::optional<PointerDevice> pointer_source_kind(GdkEvent* event);

// Watches every event reaching the window and reports `PointerKind` to no
// node whenever the kind of pointer in use changes. Never stops an event.
void track_pointer_kind(GtkWidget* window);

// The controllers below report to the node whose packed key they were given.

// `Hover` on entering, moving and leaving (at the last point seen).
void attach_hover(GtkWidget* widget, std::uint64_t node_key);
// `Scroll` with the deltas negated, a wheel step counting as 40 points. On
// a drawing area (a canvas) the scroll is consumed; any other widget sees
// it first, in the capture phase, and passes it on to what lies beneath.
void attach_scroll(GtkWidget* widget, std::uint64_t node_key);
// `FocusChanged` when the focus enters or leaves the widget or its children.
void attach_focus_tracking(GtkWidget* widget, std::uint64_t node_key);

} // namespace kuv::gtk
