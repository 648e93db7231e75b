// The menu operations shared by menu bars, launcher menus, context menus,
// toolbar menu buttons and the tray, over the model of
// `kuv/spec/menu_model.hpp`. A command row carries an action id; the toolkit
// reports the chosen id and `menu::dispatch_action` runs the handler
// registered under it.
#pragma once

#include <kuv/spec/menu_model.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The name by which scripts refer to a role ("kuv_cut", ...).
std::string_view role_name(MenuRole role);

namespace menu {

// Operations on a model; all walk into submenus, depth first.

// Gives the action to every item of the role whose action is 0; whether an
// item of the role exists.
bool bind_role(MenuModel& model, MenuRole role, std::uint64_t action);
// Gives the action to the first Preferences item when its action is 0;
// whether a Preferences item exists.
bool bind_first_preferences(MenuModel& model, std::uint64_t action);
std::vector<std::uint64_t> collect_actions(const MenuModel& model);
void clear_actions(MenuModel& model);
// Equal once every action id is cleared.
bool same_shape(const MenuModel& a, const MenuModel& b);
// Equal after removing "&", trimming white space and lower-casing with ICU's
// root locale.
bool titles_match(std::string_view a, std::string_view b);

} // namespace menu

// Adds the base names of the identifiers of every item row, submenus walked
// recursively, to the set.
void collect_menu_element_ids(const MenuModel& entries, std::set<std::string>& names);

} // namespace kuv
