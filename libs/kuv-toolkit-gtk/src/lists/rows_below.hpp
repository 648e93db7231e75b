// Down from a search field in the window's header goes to the rows it
// filters: the list shown below the field, rather than whatever control
// GTK's own arrow-key walk finds nearest below it.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk::lists {

// Takes Down in the field (without modifiers) to the list below it, on
// its selected row or the row that had the keyboard last. A field with no
// list below keeps GTK's walk.
void go_down_to_rows_below(GtkWidget* field);

} // namespace kuv::gtk::lists
