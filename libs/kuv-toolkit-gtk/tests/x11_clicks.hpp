// Clicks and presses on widgets through the X server, as a user makes
// them. Include it last: Xlib's macros ("None", "Bool") clash with names of
// the framework's headers.
#pragma once

#include "gtk_fixture.hpp"

#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gtk/gtk.h>

#include <chrono>

namespace kuv::gtk::testing {

// Gives the widget's window the keyboard and rests the pointer on the
// middle of the widget; the point's window is 0 when the widget is not shown.
inline SurfacePoint rest_pointer_on(GtkWidget* widget, const X11Input& input) {
    const SurfacePoint at = surface_point(widget);
    if (at.window == 0) return at;
    input.focus(at.window);
    input.move_to(at.window, at.x, at.y);
    return at;
}

// Presses the first button on the middle of a widget and keeps it down for
// a while, turning GTK's main loop meanwhile.
inline void hold_widget(GtkWidget* widget, std::chrono::milliseconds held) {
    const SurfacePoint at = surface_point(widget);
    const X11Input input;
    input.focus(at.window);
    input.move_to(at.window, at.x, at.y);
    input.press();
    run_for(held);
    input.release();
}

} // namespace kuv::gtk::testing
