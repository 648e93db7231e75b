// The drawing of a canvas piece as toolkit-independent commands, and their
// flattened form, the display list, which a renderer replays (on screen, into
// a PDF or an image).
//
//   std::vector<kuv::canvas::DrawCommand> commands{
//       kuv::canvas::FillShape{kuv::canvas::Ellipse{{0, 0, 40, 40}}, kuv::Color::role(kuv::PaletteRole::Accent)},
//       kuv::canvas::stroke(kuv::canvas::Line{{0, 0}, {40, 40}}, 2.0, kuv::Color::literal({0, 0, 0, 1})),
//   };
//   kuv::canvas::DisplayList list = kuv::canvas::DisplayList::encode(commands);
//
// A display list is plain data: colours are resolved when it is encoded.
// `words` holds records of nine numbers, an opcode and eight operands (unused
// ones 0). Records that need a text (a family, a string to draw, geometry,
// gradient stops, dash lengths) each take the next unread entry of `texts`,
// in record order. Colours travel packed as a × 2^24 + r × 2^16 + g × 2^8 + b
// of 8-bit channels.
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/fill.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kuv::canvas {

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Shapes, in the order of their kind codes 0 to 6.
struct Rectangle {
    Rect rect;
};
struct RoundedRectangle {
    double radius = 0;
    Rect rect;
};
struct Ellipse {
    Rect rect;  // the bounding rectangle
};
// A rectangle with two values whose meaning the canvas piece and the
// renderer's replay agree on; they are carried through unchanged.
struct TwoValueRectangle {
    double first = 0, second = 0;
    Rect rect;
};
struct Line {
    Point from, to;
};
struct Polygon {
    std::vector<Point> points;
};

struct MoveTo {
    Point to;
};
struct LineTo {
    Point to;
};
struct QuadTo {
    Point control, to;
};
struct CubicTo {
    Point first_control, second_control, to;
};
struct ClosePath {};
using PathElement = std::variant<MoveTo, LineTo, QuadTo, CubicTo, ClosePath>;

struct Path {
    std::vector<PathElement> elements;
    bool even_odd = false;
};

using Shape = std::variant<Rectangle, RoundedRectangle, Ellipse, TwoValueRectangle, Line, Polygon, Path>;

struct StrokeStyle {
    std::vector<double> dashes;
    double line_width = 1;
    double miter_limit = 10;
    double dash_offset = 0;
    std::uint8_t cap = 0;   // 0, 1, 2
    std::uint8_t join = 0;  // 0, 1, 2

    // No dashes, miter limit 10, cap 0 and join 0 (the line width is not part of it).
    bool is_default() const;
};

// Drawing commands.
struct FillShape {
    Shape shape;
    Fill fill;
};
struct Stroke {
    Shape shape;
    StrokeStyle style;
    Fill fill;
};
struct DrawText {
    std::string text;
    std::optional<std::string> family;
    bool italic = false;
    std::uint8_t weight_step = 255;  // 0 to 8, 255 unset
    Point position;
    double size = 0;
    Rgba color;
    std::uint8_t horizontal_anchor = 0;  // 0 to 2
    std::uint8_t vertical_anchor = 0;    // 0 to 3
};
// One shape drawn once translated to each point.
struct Instances {
    Shape shape;
    std::vector<Point> points;
    std::optional<StrokeStyle> stroke;  // none fills
    Fill fill;
};
struct DrawImage {
    std::optional<Rect> source;
    std::uint64_t image = 0;  // a handle the renderer knows
    Rect destination;
    double opacity = 1;
};
struct Clip {
    Shape shape;
};
struct SetShadow {
    std::optional<Color> color;
    double offset_x = 0, offset_y = 0, blur = 0;
};
struct Blend {
    std::uint8_t mode = 0;
};
struct Save {};
struct Restore {};
struct Transform {
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
};

using DrawCommand = std::variant<FillShape, Stroke, DrawText, Instances, DrawImage, Clip, SetShadow, Blend, Save,
                                 Restore, Transform>;

// A stroke of the given width in the default style with a solid colour; a
// palette colour is resolved now, against the palette in force.
Stroke stroke(Shape shape, double line_width, const Color& color);

enum class Opcode : std::uint8_t {
    FillRectangle = 0,
    StrokeRectangle = 1,
    FillRoundedRectangle = 2,
    FillEllipse = 3,
    StrokeEllipse = 4,
    TwoValueRectangle = 5,
    Line = 6,
    Text = 7,
    Save = 8,
    Restore = 9,
    Transform = 10,
    FillPolygon = 11,
    StrokePolygon = 12,
    StrokeRoundedRectangle = 13,
    Gradient = 14,
    FillPath = 15,
    StrokePath = 16,
    Clip = 17,
    StrokeStyle = 18,
    Font = 19,
    Instances = 20,
    InstancePoints = 21,
    Image = 22,
    ImageSource = 23,
    Shadow = 24,
    Blend = 25,
};

inline constexpr std::size_t record_words = 9;

struct DisplayList {
    std::vector<double> words;
    std::vector<std::string> texts;

    // Colours resolve against `ThemePalette::current()`.
    static DisplayList encode(std::span<const DrawCommand> commands);
    static DisplayList encode(std::span<const DrawCommand> commands, const ThemePalette& palette);

    std::size_t record_count() const { return words.size() / record_words; }

    friend bool operator==(const DisplayList&, const DisplayList&) = default;
};

// The smallest rectangle holding the shape; for a polygon or path every
// point, controls included, values that are not numbers skipped; (0, 0, 0, 0)
// for one without points.
Rect shape_bounds(const Shape& shape);

// The horizontal (0 to 2) and vertical (0 to 3) anchor of a text record's
// anchor operand.
std::pair<std::uint8_t, std::uint8_t> text_anchor(double operand);

// Number texts inside display list texts. Plain: the shortest decimal that
// reads back as the same double, never with an exponent ("2", "0.25", "NaN",
// "inf", "-inf"). Geometry: rounded to millionths ("1.5", "0.05", "0").
std::string plain_number_text(double value);
std::string geometry_number_text(double value);

} // namespace kuv::canvas
