// The list as one stop of the keyboard's tab chain: Tab and Shift+Tab leave
// a list view (or a list box, whose own Tab walks its rows) from any of its
// rows to the control after or before it, and the arrow keys move between
// rows, as in GTK's list views. Controls inside the rows (a row's completion
// mark) are no extra stops. Tab into a list lands on its selected row.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::lists {

void leave_on_tab(GtkWidget* view);

// The vertically scrolled window around a list's rows. It is no stop of the
// tab chain itself (GTK makes one of a scrolled window whose child takes no
// keyboard, as a list without rows): the rows are the stop, and Tab passes
// over a list with none (watched by `land_on_selected_row`).
GtkWidget* new_rows_scroller(GtkWidget* rows);

// Watches Tab in the window of a realized list or outline view: the
// keyboard that Tab brings into a list or outline from outside it moves on
// to its selected row, where GTK would leave it on the row that had it
// last. Once per window.
void land_on_selected_row(GtkWidget* view);

// Down in the window's search field goes on to the rows it filters: the
// first list of the window, on its selected row or, with none, the row GTK
// gives; with no rows the keyboard stays in the field, and so does it on
// Up. GTK's own arrow walk would take it to whatever control lies nearest
// below or above the field.
void go_down_to_rows(GtkWidget* search_field);

} // namespace kuv::gtk::lists
