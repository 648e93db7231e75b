// The list as one stop of the keyboard's tab chain: Tab and Shift+Tab leave
// a list view from any of its rows to the control after or before it, and
// the arrow keys move between rows, as in GTK's list views. Controls inside
// the rows (a row's completion mark) are no extra stops. Tab into a list
// lands on its selected row.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::lists {

void leave_on_tab(GtkWidget* view);

// Watches Tab in the window of a realized list or outline view: the
// keyboard that Tab brings into a list or outline from outside it moves on
// to its selected row, where GTK would leave it on the row that had it
// last. Once per window.
void land_on_selected_row(GtkWidget* view);

} // namespace kuv::gtk::lists
