// Turning a control off and on again without losing the keyboard. GTK takes
// the keyboard from a control that is turned off and leaves it nowhere, so
// the next Tab starts again at the top of the window. A control turned off
// while it has the keyboard (a button busy with its own action) takes it
// back when it is turned on again, unless the keyboard went somewhere else
// meanwhile.
#pragma once

#include <gtk/gtk.h>

namespace kuv::gtk {

void set_sensitive_keeping_keyboard(GtkWidget* widget, bool sensitive);

} // namespace kuv::gtk
