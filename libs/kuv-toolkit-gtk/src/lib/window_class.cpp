/*
 * Hands the class to GDK's X11 backend; a null display is skipped.
 */
#include "window_class.hpp"

#include <gdk/x11/gdkx.h>

namespace kuv::gtk {

void set_window_class(GdkDisplay* display, const char* app_id) {
    if (display && GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_program_class(display, app_id);
}

} // namespace kuv::gtk
