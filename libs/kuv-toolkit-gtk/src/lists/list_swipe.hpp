// Row swipe actions: a horizontal drag across a row cell offers the row's
// actions for that edge in a popover beside the row; pressing one runs it.
#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace kuv::gtk::lists {

struct ListState;

// Gives a row cell its swipe gesture; rows of lists without swipe actions ignore it.
void add_row_swipe(const std::weak_ptr<ListState>& list, GtkWidget* cell);

} // namespace kuv::gtk::lists
