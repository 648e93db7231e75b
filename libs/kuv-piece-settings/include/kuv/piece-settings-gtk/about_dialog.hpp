// The toolkit's own About window for an About record that brings no page of
// its own; linking this library makes it the planner's About surface.
#pragma once

#include <kuv/piece-settings/registry.hpp>

#include <gtk/gtk.h>

namespace kuv::settings::gtk {

// A new About window filled from the registry's record (texts resolved
// now, once); null without a record. The caller owns the window.
GtkWindow* build_about_window(const SettingsRegistry& registry);

// Builds it and shows it over the active window (or the first shown one).
void present_about_window(const SettingsRegistry& registry);

} // namespace kuv::settings::gtk
