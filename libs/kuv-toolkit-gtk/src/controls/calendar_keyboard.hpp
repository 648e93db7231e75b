// The calendar's keyboard as in a date chooser a person knows: it starts on
// the selected day, not on the first cell of the grid, and Enter picks.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace kuv::gtk {

// Each time the calendar takes the keyboard focus or is shown again (its
// popover opened), its keyboard cell moves to the selected day.
void start_keyboard_on_selected_day(GtkCalendar* calendar);

// Enter picks the day the keyboard is on, as Space does (GTK 4.8's calendar
// knows only Space); `picked` runs after a pick by either key, so a popover
// can close on it as it does on a clicked day.
void pick_day_with_enter(GtkCalendar* calendar, std::function<void()> picked);

// A label of the calendar's grid that shows a day.
bool is_day_cell(GtkWidget* widget);

} // namespace kuv::gtk
