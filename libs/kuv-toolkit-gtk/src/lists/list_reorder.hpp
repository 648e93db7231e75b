// Reordering list rows by dragging them: a drag source on every row cell
// of a reorderable list and a drop target on its view. Only drags that
// started on a row of the same list land; the list's guard picks where.
#pragma once

#include "list_records.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace kuv::gtk::lists {

// Gives a row cell its drag source.
void add_row_drag_source(const std::weak_ptr<ListState>& list, GtkWidget* cell);
// Gives the list view its drop target.
void add_row_drop_target(const std::weak_ptr<ListState>& list, GtkWidget* view);

} // namespace kuv::gtk::lists
