// Tells when the user picks a row of a list inside a pane: a primary click
// on the row itself (not on a control inside it), or Enter or Space while
// the row has the keyboard. The pane's lists handle the pick first; the
// callback runs afterwards, on idle.
#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace kuv::gtk::nav {

void watch_row_picks(GtkWidget* pane, std::function<void()> picked);

// Whether the widget lies in a list row of the pane and outside any control
// of that row.
bool is_row_pick(GtkWidget* widget, GtkWidget* pane);

} // namespace kuv::gtk::nav
