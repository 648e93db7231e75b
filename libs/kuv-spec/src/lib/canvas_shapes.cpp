/*
 * Measures shapes, builds strokes and splits a text anchor operand into its two parts.
 * shape_bounds returns the stored rectangle where the shape has one and otherwise feeds its points
 * through BoundsOf. For a path these include the control points, so the box can be larger than the
 * curve that is drawn.
 */
#include <kuv/spec/display_list.hpp>

#include "canvas_geometry.hpp"

#include <kuv/base/overloaded.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv::canvas {

namespace {

// The growing bounds of a set of points; values that are not numbers are skipped.
class BoundsOf {
public:
    void add(Point point) {
        add_value(point.x, m_min_x, m_max_x);
        add_value(point.y, m_min_y, m_max_y);
    }
    Rect rect() const {
        // The limits start reversed, so they stay reversed until a number arrives on that axis. No
        // points, or an axis with nothing but NaN, gives the default rectangle instead of infinite
        // sides.
        if (m_min_x > m_max_x || m_min_y > m_max_y) return {};
        return {m_min_x, m_min_y, m_max_x - m_min_x, m_max_y - m_min_y};
    }

private:
    static void add_value(double value, double& low, double& high) {
        if (std::isnan(value)) return;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    static constexpr double inf = std::numeric_limits<double>::infinity();
    double m_min_x = inf, m_min_y = inf, m_max_x = -inf, m_max_y = -inf;
};

} // namespace

// The line width is left out because it travels in the shape record; the encoder writes a style
// record only when this is false.
bool StrokeStyle::is_default() const { return dashes.empty() && miter_limit == 10 && cap == 0 && join == 0; }

Stroke stroke(Shape shape, double line_width, const Color& color) {
    StrokeStyle style;
    style.line_width = line_width;
    const bool from_palette = std::holds_alternative<Color::Palette>(color.form());
    // A palette colour is fixed here with the current palette, so encoding later with another
    // palette does not change it. Other colours are kept as they are and resolved during encoding.
    Fill paint = from_palette ? Color::literal(color.resolve()) : color;
    return Stroke{std::move(shape), std::move(style), std::move(paint)};
}

Rect shape_bounds(const Shape& shape) {
    return std::visit(Overloaded{
                          [](const Rectangle& s) { return s.rect; },
                          [](const RoundedRectangle& s) { return s.rect; },
                          [](const Ellipse& s) { return s.rect; },
                          [](const TwoValueRectangle& s) { return s.rect; },
                          [](const Line& s) {
                              BoundsOf bounds;
                              bounds.add(s.from);
                              bounds.add(s.to);
                              return bounds.rect();
                          },
                          [](const Polygon& s) {
                              BoundsOf bounds;
                              for (const auto& point : s.points) bounds.add(point);
                              return bounds.rect();
                          },
                          [](const Path& s) {
                              BoundsOf bounds;
                              for (const auto& element : s.elements)
                                  detail::for_each_point(element, [&](Point point) { bounds.add(point); });
                              return bounds.rect();
                          },
                      },
                      shape);
}

std::pair<std::uint8_t, std::uint8_t> text_anchor(double operand) {
    const double rounded = std::round(operand);  // halves away from zero
    // NaN must be caught before the cast, which is undefined for it, and the clamp keeps the
    // quotient below within 0 to 2.
    const int anchor = std::isnan(rounded) ? 0 : static_cast<int>(std::clamp(rounded, 0.0, 11.0));
    const int horizontal = anchor / 4;
    // The operand is horizontal * 4 + vertical: 6.5 rounds to 7, which gives horizontal 1 and
    // vertical 3.
    return {static_cast<std::uint8_t>(horizontal == 1 || horizontal == 2 ? horizontal : 0),
            static_cast<std::uint8_t>(anchor % 4)};
}

} // namespace kuv::canvas
