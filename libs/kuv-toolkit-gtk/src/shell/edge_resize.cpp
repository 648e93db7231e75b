/*
 * Lets a window be resized by dragging a thin strip along its inner edges. A motion controller
 * shows the matching cursor over the strip, and a click gesture hands a primary press there to the
 * windowing system, which carries out the resize itself. Both find the edge with the same test and
 * ask first whether the window can be resized at the moment, so the handlers keep no copy of the
 * window's state.
 */
#include "edge_resize.hpp"

#include <kuv/toolkit-gtk/signal.hpp>

#include <array>
#include <memory>

namespace kuv::gtk {
namespace {

constexpr double kEdgeMargin = 6;

// Cursor names in the order of GdkSurfaceEdge.
constexpr std::array<const char*, 8> kEdgeCursors{"nw-resize", "n-resize",  "ne-resize", "w-resize",
                                                  "e-resize",  "sw-resize", "s-resize",  "se-resize"};

// Asked at every event, because the window may be maximized or made fixed after the controllers
// were attached. Null means that no resize may start.
GtkWindow* resizable_window(GtkEventController* controller, bool refuse_fullscreen) {
    GtkWidget* widget = gtk_event_controller_get_widget(controller);
    if (!widget || !GTK_IS_WINDOW(widget)) return nullptr;
    GtkWindow* window = GTK_WINDOW(widget);
    if (!gtk_window_get_resizable(window) || gtk_window_is_maximized(window)) return nullptr;
    if (refuse_fullscreen && gtk_window_is_fullscreen(window)) return nullptr;
    return window;
}

std::optional<GdkSurfaceEdge> edge_under(GtkWidget* window, double x, double y) {
    return resize_edge_at(x, y, gtk_widget_get_width(window), gtk_widget_get_height(window));
}

} // namespace

// The strips cut the window into nine cells, numbered row by row. In a window of 800 by 600 the
// point (3, 598) is row 2, column 0, so cell 6, the south-west corner; (400, 300) is cell 4, the
// middle, which has no edge.
std::optional<GdkSurfaceEdge> resize_edge_at(double x, double y, double width, double height) {
    // The bounds are strict: at height 600, y = 6 and y = 594 already belong to the middle. Where
    // a very low window makes the strips overlap, the top one wins.
    const int row = y < kEdgeMargin ? 0 : y > height - kEdgeMargin ? 2 : 1;
    const int column = x < kEdgeMargin ? 0 : x > width - kEdgeMargin ? 2 : 1;
    switch (row * 3 + column) {
    case 0: return GDK_SURFACE_EDGE_NORTH_WEST;
    case 1: return GDK_SURFACE_EDGE_NORTH;
    case 2: return GDK_SURFACE_EDGE_NORTH_EAST;
    case 3: return GDK_SURFACE_EDGE_WEST;
    case 5: return GDK_SURFACE_EDGE_EAST;
    case 6: return GDK_SURFACE_EDGE_SOUTH_WEST;
    case 7: return GDK_SURFACE_EDGE_SOUTH;
    case 8: return GDK_SURFACE_EDGE_SOUTH_EAST;
    default: return std::nullopt;
    }
}

void attach_edge_resize(GtkWindow* window) {
    // Remembers whether the cursor shown was set here, so that leaving the strip resets it once
    // and motion elsewhere does not touch a cursor set by other code.
    auto edge_cursor_set = std::make_shared<bool>(false);
    GtkEventController* motion = gtk_event_controller_motion_new();
    connect<void(GtkEventControllerMotion*, double, double)>(
        motion, "motion", [edge_cursor_set](GtkEventControllerMotion* controller, double x, double y) {
            GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            GtkWindow* window = resizable_window(GTK_EVENT_CONTROLLER(controller), false);
            const auto edge = window ? edge_under(widget, x, y) : std::nullopt;
            if (edge) {
                gtk_widget_set_cursor_from_name(widget, kEdgeCursors[static_cast<std::size_t>(*edge)]);
                *edge_cursor_set = true;
            } else if (*edge_cursor_set) {
                gtk_widget_set_cursor(widget, nullptr);
                *edge_cursor_set = false;
            }
        });
    gtk_widget_add_controller(GTK_WIDGET(window), motion);

    GtkGesture* press = gtk_gesture_click_new();
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), GDK_BUTTON_PRIMARY);
    // In the capture phase the window gets the press before the content that lies under the strip.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
    connect<void(GtkGestureClick*, int, double, double)>(
        press, "pressed", [](GtkGestureClick* gesture, int, double x, double y) {
            GtkWindow* window = resizable_window(GTK_EVENT_CONTROLLER(gesture), true);
            if (!window) return;
            const auto edge = edge_under(GTK_WIDGET(window), x, y);
            GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
            // Returning without claiming the press leaves it to the content, as for any click away
            // from the edges.
            if (!edge || !surface || !GDK_IS_TOPLEVEL(surface)) return;
            double dx = 0, dy = 0;
            // The gesture's position is relative to the window widget, while the resize wants
            // surface coordinates. The two differ by this offset, for instance where the surface
            // has room for a shadow.
            gtk_native_get_surface_transform(GTK_NATIVE(window), &dx, &dy);
            gdk_toplevel_begin_resize(GDK_TOPLEVEL(surface), *edge,
                                      gtk_gesture_get_device(GTK_GESTURE(gesture)),
                                      static_cast<int>(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture))),
                                      x + dx, y + dy,
                                      gtk_event_controller_get_current_event_time(GTK_EVENT_CONTROLLER(gesture)));
            // Claimed, so that no widget below also treats the press as a click of its own.
            gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        });
    gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(press));
}

} // namespace kuv::gtk
