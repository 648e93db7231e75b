// The modifier keys held with what GTK is handling on a widget, for the
// handlers of the framework event it turns into: a click on a button is the
// release its own gesture handles, a row activated is the click or key a
// row below the list handles. GTK keeps no global current event, so the
// widget and its descendants are asked which of their controllers is
// handling one.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::input {

// Notes the modifiers of the event a controller of the widget or of a
// widget below it is handling, none when no event is being handled (a
// click emitted by the program, a keyboard activation finished later).
void note_modifiers_of_current_event(GtkWidget* widget);

} // namespace kuv::gtk::input
