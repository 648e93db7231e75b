/*
 * Holds the light and dark palettes and turns colours into concrete RGBA values. Color::resolve
 * takes the palette from ThemePalette::current, which prefers one installed on the calling thread
 * and otherwise follows the environment. resolve_with skips that lookup, so a caller can resolve
 * many colours against one palette. A separate helper picks black or white text for a background.
 */
#include <kuv/spec/color.hpp>

#include <kuv/base/env.hpp>
#include <kuv/base/overloaded.hpp>

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// The entries are told apart by position alone, in the same order as in dark_palette, so a change
// of order has to be made in both. The flag at the end is what adaptive colours are chosen by.
constexpr ThemePalette light_palette{
    {{
        Rgba::from_bytes(10, 102, 255),
        Rgba::from_bytes(29, 29, 31),
        Rgba::from_bytes(110, 110, 115),
        Rgba::from_bytes(255, 255, 255),
        Rgba::from_bytes(243, 242, 247),
        Rgba::from_bytes(60, 60, 67, 0.3),
        Rgba::from_bytes(60, 60, 67, 0.3),
        Rgba::from_bytes(0, 102, 204),
        Rgba::from_bytes(60, 60, 67, 0.29),
        Rgba::from_bytes(120, 120, 128, 0.2),
        Rgba::from_bytes(242, 242, 247),
        Rgba::from_bytes(255, 255, 255),
        Rgba::from_bytes(10, 102, 255, 0.25),
        Rgba::from_bytes(255, 59, 48),
        Rgba::from_bytes(52, 199, 89),
        Rgba::from_bytes(255, 149, 0),
    }},
    false,
};

constexpr ThemePalette dark_palette{
    {{
        Rgba::from_bytes(63, 131, 255),
        Rgba::from_bytes(245, 245, 247),
        Rgba::from_bytes(152, 152, 157),
        Rgba::from_bytes(30, 30, 32),
        Rgba::from_bytes(44, 44, 46),
        Rgba::from_bytes(235, 235, 245, 0.3),
        Rgba::from_bytes(235, 235, 245, 0.3),
        Rgba::from_bytes(77, 163, 255),
        Rgba::from_bytes(84, 84, 88, 0.6),
        Rgba::from_bytes(120, 120, 128, 0.36),
        Rgba::from_bytes(22, 22, 24),
        Rgba::from_bytes(58, 58, 60),
        Rgba::from_bytes(63, 131, 255, 0.35),
        Rgba::from_bytes(255, 69, 58),
        Rgba::from_bytes(48, 209, 88),
        Rgba::from_bytes(255, 159, 10),
    }},
    true,
};

// Trivially destructible, so reading it during thread exit is safe.
thread_local std::optional<ThemePalette> installed_palette;

// The sRGB transfer curve undone: luminance has to be summed from linear light, not from the
// encoded channels.
double linear_channel(double channel) {
    const double c = std::clamp(channel, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

ThemePalette ThemePalette::for_appearance(bool dark) { return dark ? dark_palette : light_palette; }

ThemePalette ThemePalette::current() {
    if (installed_palette) return *installed_palette;
    // Without an installed palette the variable is looked up on each call, and an unset or
    // different value means light.
    return for_appearance(env::get_text("KUV_THEME") == "dark");
}

// Takes effect on the calling thread only, because the storage is thread-local.
void ThemePalette::install(const ThemePalette& palette) { installed_palette = palette; }

Rgba Color::resolve() const { return resolve_with(ThemePalette::current()); }

Rgba Color::resolve_with(const ThemePalette& palette) const {
    return std::visit(Overloaded{
                          [](const Literal& literal) { return literal.rgba; },
                          [&](const Adaptive& pair) { return palette.dark ? pair.dark : pair.light; },
                          [&](const Palette& entry) {
                              Rgba rgba = palette.color(entry.role);
                              // The entry's alpha replaces the palette's own and is not multiplied
                              // with it.
                              if (entry.alpha) rgba.alpha = *entry.alpha;
                              return rgba;
                          },
                      },
                      m_form);
}

Rgba contrasting_text_color(const Rgba& background) {
    const double luminance = 0.2126 * linear_channel(background.red) + 0.7152 * linear_channel(background.green) +
                             0.0722 * linear_channel(background.blue);
    const double k = luminance + 0.05;
    // These are the WCAG contrast ratios of black and of white on the background, and a tie goes
    // to black. For a grey of 0.5 the luminance is about 0.214, so black scores about 5.3 against
    // 4.0 for white. The background's alpha plays no part.
    const bool black = k / 0.05 >= 1.05 / k;
    return black ? Rgba{0, 0, 0, 1} : Rgba{1, 1, 1, 1};
}

} // namespace kuv
