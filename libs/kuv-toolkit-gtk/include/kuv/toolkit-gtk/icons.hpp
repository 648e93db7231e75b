// Icon settings of the application's windows, and the themed icons of the
// built-in symbols.
#pragma once

#include <kuv/base/env.hpp>
#include <kuv/spec/symbol.hpp>

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace kuv::gtk {

// With both KUV_ICON_THEME_DIR and KUV_ICON_NAME set, adds the folder to the
// display's icon search path and names the window's icon; otherwise nothing.
void apply_icon_settings(GtkWindow* window, const env::Reader& env = env::process_reader());

// The icon theme's name for the symbol, none when the theme has none (or
// there is no display).
std::optional<std::string> symbol_icon_name(Symbol symbol);

} // namespace kuv::gtk
