// What a scroll node's `GtkScrolledWindow` tells the framework while GTK
// scrolls it: the scroll phase (idle, scrolling by the user, decelerating)
// with settle timers, the offset at most once per frame, and a pull past the
// top edge ("pullrefresh:begin").
//
//   GtkWidget* scroll = gtk_scrolled_window_new();
//   kuv::gtk::attach_kinetic_scroll(scroll, node.packed());
//   kuv::gtk::attach_scroll_offset(scroll, node.packed());
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>

namespace kuv::gtk {

// Reports `ScrollingChanged` to the node whenever the phase changes: a wheel
// step starts scrolling and 150 ms without one end it; a kinetic gesture
// decelerates when it ends fast enough, and stops 100 ms after the view last
// moved. No event is consumed.
void attach_kinetic_scroll(GtkWidget* scrolled_window, std::uint64_t node_key);

// Reports `ScrollOffsetChanged` (horizontal, vertical) at the frame after the
// view moved: many moves in one frame give one report with the last values.
void attach_scroll_offset(GtkWidget* scrolled_window, std::uint64_t node_key);

// Raises the custom event "pullrefresh:begin" for the node on the idle after
// the user pulls past the top edge; other edges raise nothing. Only scrolled
// windows take part.
void attach_pull_to_refresh(GtkWidget* widget, std::uint64_t node_key);

// The programmatic scroll animations of the views (the list views keep
// them): whether one drives a view, and stopping it.
struct ScrollAnimations {
    std::function<bool(GtkWidget*)> running;
    std::function<void(GtkWidget*)> stop;
};

// Calls `on_user_scroll` whenever the user moves the view: a wheel or
// touchpad step that can move it, a finger or a held scroll bar moving it,
// and for 250 ms after a navigation key (Home, End, arrows, pages), which
// also stops a running animation. Programmatic moves do not count.
void attach_scroll_tracking(GtkWidget* scrolled_window, std::function<void()> on_user_scroll,
                            ScrollAnimations animations);

// Once per widget: a press, a scroll or a touch on it stops the animation
// that scrolls it, and the event goes on.
void attach_animation_interrupt(GtkWidget* widget, std::function<void(GtkWidget*)> stop);

// The widget that holds a scroll view's content (through its viewport), or
// the widget itself; a new reference.
GtkWidget* scrolled_content(GtkWidget* widget);

} // namespace kuv::gtk
