// The list as one stop of the keyboard's tab chain: Tab and Shift+Tab leave
// a list view from any of its rows to the control after or before it, and
// the arrow keys move between rows, as in GTK's list views. Controls inside
// the rows (a row's completion mark) are no extra stops.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::lists {

void leave_on_tab(GtkWidget* view);

} // namespace kuv::gtk::lists
