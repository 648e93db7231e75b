// What the toolkit's text system answers about fonts: the measure of a text
// in a given font, and the font families it knows.
#pragma once

#include <kuv/spec/font.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// The font a text is measured in, its size in pixels.
struct TextStyle {
    FontSpec font;
    double pixel_size = 13;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Extents of a measured text in pixels, relative to the top left of its
// layout. The cap height is that of "H" in the same font, so a layout can
// align text by its capitals even when the text has none.
struct TextMetrics {
    double ink_x = 0, ink_y = 0, ink_width = 0, ink_height = 0;
    double logical_width = 0, logical_height = 0;
    double baseline = 0;
    double cap_height = 0;
    friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

struct FontFace {
    std::string name;
    std::uint8_t weight_step = weight_step_unset;
    bool italic = false;
    friend bool operator==(const FontFace&, const FontFace&) = default;
};

struct FontFamily {
    std::string name;
    std::vector<FontFace> faces;
    friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

} // namespace kuv
