// The theme's real colour of a palette role: a label given the role's class
// and read back, so the accent colour and high contrast are included.
#pragma once

#include <kuv/spec/color.hpp>

#include <string>

namespace kuv::gtk::detail {

// The CSS expression of a role: libadwaita's named colours before 1.6, its
// CSS variables from 1.6 on.
std::string palette_role_css(PaletteRole role);

// The role's colour from the theme while a display exists, else from the
// built-in light or dark table.
Rgba role_color(PaletteRole role);

} // namespace kuv::gtk::detail
