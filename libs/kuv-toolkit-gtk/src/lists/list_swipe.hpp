// Row swipe actions: a horizontal drag across a row cell offers the row's
// actions for that edge in a popover beside the row; pressing one runs it.
#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace kuv::gtk::lists {

struct ListState;

// Gives the list view the one swipe gesture of all its rows: GTK keeps a
// few hundred cells bound, and a gesture apiece would cost each of them.
// Rows of lists without swipe actions ignore it.
void add_row_swipe(const std::weak_ptr<ListState>& list, GtkWidget* view);

} // namespace kuv::gtk::lists
