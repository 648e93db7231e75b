// The preferences dialog: a window whose content adds its pages to
// libadwaita's preferences window, which then brings its own page switcher,
// search, sub-pages and Escape to close. The framework's root node still
// lives in the window, never shown, so that the window is found from it.
//
//   BuiltWindow built = kuv::gtk::build_preferences_window(app, config, root_key);
//   ...
//   if (AdwPreferencesWindow* dialog = kuv::gtk::preferences_window_for(root_key))
//       adw_preferences_window_add(dialog, page);
#pragma once

#include <kuv/core/app_config.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include <adwaita.h>

#include <cstdint>

namespace kuv::gtk {

// Builds the preferences window for the node (`application` may be null),
// titled and sized from the configuration, and registers it.
BuiltWindow build_preferences_window(GtkApplication* application, const AppConfig& config, std::uint64_t node_key);

// The preferences window registered for the window node; null when the
// node's window is another kind of window or there is none.
AdwPreferencesWindow* preferences_window_for(std::uint64_t node_key);

} // namespace kuv::gtk
