// A hidden widget is measured once its window is on screen, at low
// priority, when the main loop has nothing else to do: GTK works out its styles and the sizes of everything
// below it, and keeps them. Showing it later (the details pane's editor
// when the first item is chosen or captured) then costs the frame only its
// placement and paint.
//
// GTK measures only visible widgets, so for the measure the widget is made
// visible but kept out of its parent's children that are drawn, and hidden
// again within the same call: nothing draws, takes focus or is read out in
// between.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::frame {

// Once per widget, a quarter of a second on at the earliest; a widget shown
// again or gone by then is left alone.
void measure_later(GtkWidget* widget);

// Measures the hidden widget now, when its window is on screen; true when
// it did.
bool measure_hidden(GtkWidget* widget);

} // namespace kuv::gtk::frame
