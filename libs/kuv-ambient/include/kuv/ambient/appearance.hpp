// How the interface should look and move: dark appearance and palette
// (tracked), text scale (tracked), reduced motion, text direction and the
// toolkit's name.
#pragma once

#include <kuv/core/tree_ops.hpp>
#include <kuv/core/tree_types.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kuv {

// The toolkit's colours stand for the palette until the piece library brings
// its own; without a tree it is all zero and light.
using ThemePalette = tree::Palette;

// Set once per process by the run step; the first name offered stays.
void set_toolkit_name(std::string name);
std::optional<std::string> toolkit_name();

// Tracked; the first read asks the tree (and panics without one).
bool dark_appearance();
ThemePalette theme_palette();
// The palette renderers draw with, updated by every refresh.
ThemePalette current_palette();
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
