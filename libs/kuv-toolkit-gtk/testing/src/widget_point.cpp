/*
 * Finds the middle of a GTK widget in the coordinates of its X surface and clicks there through a
 * short-lived input connection; a widget with no surface yet gives an empty point.
 */
#include <kuv/toolkit-gtk/testing/widget_point.hpp>

#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk/x11/gdkx.h>

namespace kuv::gtk::testing {

SurfacePoint surface_point(GtkWidget* widget) {
    GtkNative* native = gtk_widget_get_native(widget);
    if (native == nullptr || gtk_native_get_surface(native) == nullptr) return {};
    const graphene_point_t middle{static_cast<float>(gtk_widget_get_width(widget)) / 2,
                                  static_cast<float>(gtk_widget_get_height(widget)) / 2};
    graphene_point_t at{};
    if (!gtk_widget_compute_point(widget, GTK_WIDGET(native), &middle, &at)) return {};
    double surface_x = 0, surface_y = 0;
    // The native widget may start inside its surface, past a drawn shadow for instance: a middle
    // of 60.5 with an offset of 14 gives 74.5, cut to 74.
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    return {gdk_x11_surface_get_xid(gtk_native_get_surface(native)), static_cast<int>(at.x + surface_x),
            static_cast<int>(at.y + surface_y)};
}

void click_widget(GtkWidget* widget, int button) {
    const SurfacePoint at = surface_point(widget);
    X11Input().click(at.window, at.x, at.y, static_cast<unsigned>(button));
}

} // namespace kuv::gtk::testing
