// Clicks and presses on widgets through the X server, as a user makes
// them. Include it last: Xlib's macros ("None", "Bool") clash with names of
// the framework's headers.
#pragma once

#include "gtk_fixture.hpp"

#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gtk/gtk.h>

#include <chrono>

#include <gdk/x11/gdkx.h>

namespace kuv::gtk::testing {

// Where a point of a widget lies on the X window that shows it.
struct SurfacePoint {
    unsigned long window = 0;
    int x = 0;
    int y = 0;
};

// The widget's middle.
inline SurfacePoint surface_point(GtkWidget* widget) {
    GtkNative* native = gtk_widget_get_native(widget);
    const graphene_point_t middle{static_cast<float>(gtk_widget_get_width(widget)) / 2,
                                  static_cast<float>(gtk_widget_get_height(widget)) / 2};
    graphene_point_t at{};
    EXPECT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(native), &middle, &at));
    double surface_x = 0, surface_y = 0;
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    return {gdk_x11_surface_get_xid(gtk_native_get_surface(native)), static_cast<int>(at.x + surface_x),
            static_cast<int>(at.y + surface_y)};
}

// Clicks the middle of a widget through the X server.
inline void click_widget(GtkWidget* widget, int button = 1) {
    const SurfacePoint at = surface_point(widget);
    X11Input().click(at.window, at.x, at.y, static_cast<unsigned>(button));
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
