// Tells the window registry whether a window root's GTK window is shown:
// once when watched, then on every change of the window's visibility.
#pragma once

#include <kuv/core/node_id.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk::detail {

void watch_shown(GtkWindow* window, NodeId root);

} // namespace kuv::gtk::detail
