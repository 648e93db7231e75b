// What GTK 4.8's calendar tells assistive technology, made whole: the
// calendar and its four arrow buttons are otherwise named by their toolkit
// classes, and no day says that it is the chosen one.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk {

// Names the arrow buttons (previous and next month and year), marks the
// chosen day as selected, and names the calendar after the day the keyboard
// is on (the chosen day until the keyboard moves): the calendar holds the
// focus while the keyboard moves among its days, so a screen reader hears
// the day as the calendar's new name.
void describe_calendar(GtkCalendar* calendar);

} // namespace kuv::gtk
