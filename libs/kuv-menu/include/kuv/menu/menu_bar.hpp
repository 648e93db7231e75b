// The application's menu bar: published as a model, bound to the framework's
// standard commands and merged with the standard menus for the toolkit.
#pragma once

#include <kuv/menu/menu.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace kuv::menu {

using MenuOverride = std::pair<StandardMenu, MenuEntry>;

// Binds Preferences, About and Check for Updates, then either moves handlers
// to the ids the toolkit already shows (same shape) or hands the model over.
void publish(MenuModel model);
void republish();
MenuModel current_model();

// The menu bar for a layout (0 to 3): File, Edit, View, the application's
// other entries, the layout's trailing slots, then unused overrides.
MenuModel native_menu_model(std::uint8_t layout, MenuModel model);
std::optional<MenuEntry> standard_menu(StandardMenu slot, std::vector<MenuOverride>& overrides,
                                       MenuModel& application, std::uint8_t layout);

} // namespace kuv::menu
