// The keys a focused row of a list view takes, so the keyboard reaches what
// the pointer does: Space selects the row and never takes the selection
// away (GTK's own Space toggles it, so a second press would close what the
// selection opened); Ctrl+Enter runs the row's first row action, the one a
// swipe offers first; the Menu key and Shift+F10 open the menu a secondary
// click on the row opens, from the row or a control inside it. Space on a
// control inside the row stays the control's.
#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace kuv::gtk::lists {

struct ListState;

void add_row_keys(const std::weak_ptr<ListState>& list, GtkWidget* view);

} // namespace kuv::gtk::lists
