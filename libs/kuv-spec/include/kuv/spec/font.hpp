// Font weight steps, face names and OpenType feature tags shared by pieces
// and renderers.
//
// Pieces give a weight as one of nine steps (0 to 8 for the weights 100 to
// 900) rather than a free number, so renderers can match faces of the
// application's fonts by name:
//
//   kuv::font_face_name(kuv::font_weight_step(700), true);  // "Bold Italic"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// A weight step: 0 to 8 for the weights 100 to 900, or unset.
inline constexpr std::uint8_t weight_step_unset = 255;
inline constexpr std::uint8_t weight_step_max = 8;

// The steps by the names of their faces, for pieces that pick one.
enum class FontWeight : std::uint8_t {
    UltraLight = 0,
    Thin = 1,
    Light = 2,
    Regular = 3,
    Medium = 4,
    Semibold = 5,
    Bold = 6,
    Heavy = 7,
    Black = 8,
};

// The nearest step of a weight (halfway rounds up); weights beyond the
// scale give the first or last step.
std::uint8_t font_weight_step(std::uint16_t weight);

// "Ultra Light", "Thin", "Light", "Regular", "Medium", "Semibold", "Bold",
// "Heavy", "Black", with " Italic" appended when `italic`. A step beyond 8
// is a programming error.
std::string font_face_name(std::uint8_t step, bool italic);

// The font of a measured text.
struct FontSpec {
    std::optional<std::string> family;
    bool italic = false;
    std::uint8_t weight_step = weight_step_unset;

    // step × 100 + 100, or 0 when no step is set.
    std::uint16_t weight() const;

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// "tnum", "smcp", "onum" for the flags that are set, in that order.
std::vector<std::string_view> font_feature_tags(bool tabular_figures, bool small_caps, bool oldstyle_figures);

// For anything carrying the three feature flags (text runs, label styles).
template <class Styled>
std::vector<std::string_view> font_feature_tags(const Styled& styled) {
    return font_feature_tags(styled.tabular_figures, styled.small_caps, styled.oldstyle_figures);
}

} // namespace kuv
