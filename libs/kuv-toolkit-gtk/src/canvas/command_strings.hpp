// The text forms that display-list records carry beside their numbers:
// point lists, path data, gradient stops and dash lengths. Items that do
// not parse are skipped, so a damaged text draws what it can.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace kuv::gtk::vector {

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct MoveTo {
    Point to;
};
struct LineTo {
    Point to;
};
struct CubicTo {
    Point first, second, to;
};
struct QuadTo {
    Point control, to;
};
struct Close {};
using PathStep = std::variant<MoveTo, LineTo, CubicTo, QuadTo, Close>;

struct GradientStop {
    double offset = 0;
    std::uint32_t argb = 0;  // 0xAARRGGBB, not premultiplied
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// A decimal number filling the whole text ("1", "-0.5", "2e3").
std::optional<double> parse_decimal(std::string_view text);

// "x,y x,y ...": blank-separated items split at their first comma.
std::vector<Point> parse_point_list(std::string_view text);
// Tokens "M x y", "L x y", "C x1 y1 x2 y2 x y", "Q x1 y1 x y" and "Z",
// separated by white space; other tokens are ignored, and a command whose
// numbers do not all parse is dropped after its numbers were read.
std::vector<PathStep> parse_path_data(std::string_view text);
// "offset,colour ...": the colour an optional "+" and the hexadecimal
// digits of a 32-bit value.
std::vector<GradientStop> parse_stop_list(std::string_view text);
// Blank-separated decimal numbers.
std::vector<double> parse_dash_list(std::string_view text);

} // namespace kuv::gtk::vector
