// The commands GTK carries out on the active window itself: the standard
// edit and history commands on the focused widget.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk {

// Makes the Edit menu's commands act on the focused text, unless the
// program observes them itself.
void add_window_commands(GtkApplication* application);

} // namespace kuv::gtk
