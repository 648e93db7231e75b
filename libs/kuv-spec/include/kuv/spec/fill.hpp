// The paint of a surface or a canvas shape: a colour, or a linear, radial or
// conic gradient through a list of stops, or nothing.
//
//   kuv::Fill fill = kuv::LinearGradient{{{kuv::Color::role(kuv::PaletteRole::Accent), 0.0},
//                                         {kuv::Color::literal({1, 1, 1, 1}), 1.0}},
//                                        0, 0, 0, 1};
//
// Points, centres and radii are fractions of the painted box (0 the left or
// top edge, 1 the right or bottom edge); a conic angle is in degrees.
#pragma once

#include <kuv/spec/color.hpp>

#include <cstdint>
#include <variant>
#include <vector>

namespace kuv {

struct GradientStop {
    Color color;
    double offset = 0;  // 0 to 1 along the gradient

    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct LinearGradient {
    std::vector<GradientStop> stops;
    double start_x = 0, start_y = 0, end_x = 0, end_y = 0;

    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

struct RadialGradient {
    std::vector<GradientStop> stops;
    double center_x = 0, center_y = 0, radius = 0;

    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

struct ConicGradient {
    std::vector<GradientStop> stops;
    double center_x = 0, center_y = 0, angle = 0;

    friend bool operator==(const ConicGradient&, const ConicGradient&) = default;
};

struct NoFill {
    friend bool operator==(const NoFill&, const NoFill&) = default;
};

using Fill = std::variant<NoFill, Color, LinearGradient, RadialGradient, ConicGradient>;

// The kind byte of a fill: the colour's own form (0 literal, 1 light and
// dark pair, 2 palette role), 3 linear, 4 radial, 5 conic, 255 none.
std::uint8_t fill_kind(const Fill& fill);

} // namespace kuv
