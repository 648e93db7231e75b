// Where a calendar's keyboard starts: on its selected day, as in a date
// chooser a person knows, not on the first cell of the grid.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk {

// Each time the calendar takes the keyboard focus or is shown again (its
// popover opened), its keyboard cell moves to the selected day.
void start_keyboard_on_selected_day(GtkCalendar* calendar);

// A label of the calendar's grid that shows a day.
bool is_day_cell(GtkWidget* widget);

} // namespace kuv::gtk
