// What a standard command's role gives a menu row that leaves it out.
#pragma once

#include <kuv/menu/menu.hpp>

namespace kuv {

// Rows with an action of their own keep it and get no default shortcut;
// every row with an empty title gets the role's title in the active locale.
void apply_role_defaults(MenuItem& row, MenuRole role);

} // namespace kuv
