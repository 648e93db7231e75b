// The X11 window class of the program's windows, which window managers and
// docks match against the desktop entry.
#pragma once

#include <gdk/gdk.h>

namespace kuv::gtk {

// Sets the class on an X11 display; other displays are left as they are.
void set_window_class(GdkDisplay* display, const char* app_id);

} // namespace kuv::gtk
