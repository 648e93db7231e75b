// Test helper: where a widget shows on the X server, so real input can be
// aimed at it.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::testing {

// A point of the X window that shows a widget.
struct SurfacePoint {
    unsigned long window = 0;
    int x = 0;
    int y = 0;
};

// The widget's middle; window 0 when the widget is not laid out in a
// realized window.
SurfacePoint surface_point(GtkWidget* widget);

// Clicks the middle of a widget through the X server.
void click_widget(GtkWidget* widget, int button = 1);

} // namespace kuv::gtk::testing
