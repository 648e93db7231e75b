// Where the settings appear and every way of reaching them: the Preferences
// command and the application's own entry (`open`), a route or deep link
// naming a group (`open_page`), the separate settings window, and the
// settings screen and group list those show.
#pragma once

#include <kuv/piece-settings/registry.hpp>

#include <memory>
#include <string_view>

namespace kuv::settings {

// Needs an installed registry; whether the settings were opened.
bool open();
// The group named by the path's first segment, or the About surface for
// "about"; whether something was opened.
bool open_page(std::string_view path);
// Opens or brings forward the "kuv.preferences" window with the settings screen.
void show_settings_window(const std::shared_ptr<SettingsRegistry>& registry);

// A navigation stack whose root page lists the About entry and the groups;
// in a window it carries a Done button that closes the window.
AnyPieceBox settings_screen(const std::shared_ptr<SettingsRegistry>& registry, bool in_window);
// The content of the separate preferences window; empty with no visible group.
AnyPieceBox settings_group_list(const std::shared_ptr<SettingsRegistry>& registry);

namespace detail {
// What the settings installation registers with the window registry and the
// navigation state (window.cpp).
void register_surfaces(const std::shared_ptr<SettingsRegistry>& registry, double width, double height);
void register_routes(const std::shared_ptr<SettingsRegistry>& registry);
} // namespace detail

} // namespace kuv::settings
