// Icon settings of the application's windows.
#pragma once

#include <kuv/base/env.hpp>

#include <gtk/gtk.h>

namespace kuv::gtk {

// With both KUV_ICON_THEME_DIR and KUV_ICON_NAME set, adds the folder to the
// display's icon search path and names the window's icon; otherwise nothing.
void apply_icon_settings(GtkWindow* window, const env::Reader& env = env::process_reader());

} // namespace kuv::gtk
