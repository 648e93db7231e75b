// How the interface should look and move: dark appearance and palette
// (tracked), text scale (tracked), reduced motion, text direction and the
// toolkit's name.
#pragma once

#include <kuv/core/tree_ops.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/spec/color.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kuv {

// Set once per process by the run step; the first name offered stays.
void set_toolkit_name(std::string name);
std::optional<std::string> toolkit_name();

// Tracked; the first read asks the tree (and panics without one).
bool dark_appearance();
// Tracked. The tree's palette, or `ThemePalette::current()` when no tree
// answers; the first read and every refresh also install it on this thread,
// so renderers resolve colours against it.
ThemePalette theme_palette();
// Panics without a tree.
void set_color_scheme(ColorScheme scheme);
void refresh_appearance();

// Tracked; 1.0 (and nothing tracked) without a tree.
double text_scale();
void text_scale_changed();

// True for the whole process when KUV_TEST_FAST or KUV_REDUCE_MOTION is
// exactly "1", else what the system said at the last refresh.
bool reduce_motion();
void refresh_reduce_motion();

// Fixed by `set_rtl` or, on first use, by KUV_LOCALE.
// The direction is the appearance record's, cached on first use.
bool is_rtl();
void set_rtl(bool rtl);
bool is_rtl_locale(std::string_view tag);

// The default tint of nodes that set none; nothing sets it.
std::optional<Rgba> tint_color();

} // namespace kuv
