/*
 * Encodes draw commands as a display list: a flat run of doubles in records of equal length, each
 * an opcode and its operands, plus a separate list of texts. Records hold no index into the texts,
 * so the two are matched by order alone, and a record that owns a text must push exactly one.
 * Gradient and stroke style records go before the shape they apply to. Colours are resolved to
 * packed numbers with one palette, so a change of theme needs a new encoding.
 */
#include <kuv/spec/display_list.hpp>

#include "canvas_geometry.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/spec/font.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kuv::canvas {

namespace {

using Operands = std::array<double, record_words - 1>;

// The same value packed gives for white with full alpha; a double holds any 32-bit integer
// exactly.
constexpr double opaque_white = 4294967295.0;  // 0xFFFFFFFF

std::uint32_t channel_byte(double channel) {
    if (std::isnan(channel)) return 0;
    // The cast cuts off instead of rounding, so 0.5 becomes 127.
    return static_cast<std::uint32_t>(std::clamp(channel, 0.0, 1.0) * 255.0);
}

// Alpha takes the top byte, then red, green and blue: opaque red is 0xFFFF0000.
std::uint32_t packed(const Rgba& rgba) {
    return channel_byte(rgba.alpha) << 24 | channel_byte(rgba.red) << 16 | channel_byte(rgba.green) << 8 |
           channel_byte(rgba.blue);
}

// The family text: the two separator controls would split the renderer's fields.
std::string family_text(const std::optional<std::string>& family) {
    std::string text = family.value_or("");
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\x1E' || c == '\x1F'; }, ' ');
    return text;
}

// Null means the fill is no gradient, which differs from a gradient with an empty stop list. The
// pointer refers into the fill and lives no longer than it.
const std::vector<GradientStop>* gradient_stops(const Fill& fill) {
    if (auto* linear = std::get_if<LinearGradient>(&fill)) return &linear->stops;
    if (auto* radial = std::get_if<RadialGradient>(&fill)) return &radial->stops;
    if (auto* conic = std::get_if<ConicGradient>(&fill)) return &conic->stops;
    return nullptr;
}

class Encoder final {
public:
    explicit Encoder(const ThemePalette& palette) : m_palette(palette) {}

    void encode(const DrawCommand& command) {
        std::visit(Overloaded{
                       [&](const FillShape& c) {
                           gradient_record(c.fill);
                           shape_record(c.shape, false, 0, c.fill);
                       },
                       [&](const Stroke& c) {
                           style_record(c.style);
                           gradient_record(c.fill);
                           shape_record(c.shape, true, c.style.line_width, c.fill);
                       },
                       [&](const DrawText& c) { text_records(c); },
                       [&](const Instances& c) { instances_records(c); },
                       [&](const DrawImage& c) {
                           // The source rectangle has a record of its own, written before the
                           // image and only when one is set.
                           if (const auto& s = c.source) record(Opcode::ImageSource, {s->x, s->y, s->width, s->height});
                           const auto& d = c.destination;
                           record(Opcode::Image, {d.x, d.y, d.width, d.height, static_cast<double>(c.image), c.opacity});
                       },
                       [&](const Clip& c) { clip_record(c.shape); },
                       [&](const SetShadow& c) {
                           // A shadow without a colour is sent as 0, fully transparent. The colour
                           // sits in the last operand, as it does for shapes.
                           const double color = c.color ? packed(c.color->resolve_with(m_palette)) : 0;
                           record(Opcode::Shadow, {c.offset_x, c.offset_y, c.blur < 0 ? 0 : c.blur, 0, 0, 0, 0, color});
                       },
                       [&](const Blend& c) { record(Opcode::Blend, {static_cast<double>(c.mode)}); },
                       [&](const Save&) { record(Opcode::Save); },
                       [&](const Restore&) { record(Opcode::Restore); },
                       [&](const Transform& c) {
                           const auto& m = c.matrix;
                           record(Opcode::Transform, {m[0], m[1], m[2], m[3], m[4], m[5]});
                       },
                   },
                   command);
    }

    // Moves the list out, so it can only be called on an encoder that is being given up.
    DisplayList take() && { return std::move(m_list); }

private:
    // Operands that a caller leaves out are zero but still written, which keeps each record at
    // record_words words and lets a reader advance by a fixed step.
    void record(Opcode opcode, Operands operands = {}) {
        m_list.words.push_back(static_cast<double>(opcode));
        m_list.words.insert(m_list.words.end(), operands.begin(), operands.end());
    }

    void text(std::string value) { m_list.texts.push_back(std::move(value)); }

    // The colour operand of a shape record: a solid colour packed, a gradient
    // as opaque white (the gradient record before it paints).
    double paint_operand(const Fill& fill) const {
        if (auto* color = std::get_if<Color>(&fill)) return packed(color->resolve_with(m_palette));
        // Tested by the presence of a stop list, not its length, to agree with gradient_record,
        // which also writes a record for a gradient without stops.
        if (gradient_stops(fill)) return opaque_white;
        return 0;
    }

    void gradient_record(const Fill& fill) {
        const auto* stops = gradient_stops(fill);
        if (!stops) return;
        Operands operands{};
        if (auto* linear = std::get_if<LinearGradient>(&fill)) {
            operands = {linear->start_x, linear->start_y, linear->end_x, linear->end_y};
        } else if (auto* radial = std::get_if<RadialGradient>(&fill)) {
            // The sixth operand tells the kinds apart: 1 here, 2 for conic, and 0 for linear,
            // which leaves it unset. The fifth is kept free for the number of stops.
            operands = {radial->center_x, radial->center_y, radial->radius, 0, 0, 1};
        } else if (auto* conic = std::get_if<ConicGradient>(&fill)) {
            operands = {conic->center_x, conic->center_y, conic->angle, 0, 0, 2};
        }
        // Set after the branches, because each of them assigns the whole array.
        operands[4] = static_cast<double>(stops->size());
        record(Opcode::Gradient, operands);
        std::string stops_text;
        for (const auto& stop : *stops) {
            if (!stops_text.empty()) stops_text += ' ';
            const std::uint32_t color = packed(stop.color.resolve_with(m_palette));
            // A stop at 0.5 in opaque blue reads "0.5,ff0000ff", with the colour as eight hex
            // digits, alpha first.
            stops_text += fmt::format("{},{:08x}", plain_number_text(stop.offset), color);
        }
        text(std::move(stops_text));
    }

    void style_record(const StrokeStyle& style) {
        // A default style writes neither record nor text; the line width still arrives with the
        // shape record.
        if (style.is_default()) return;
        record(Opcode::StrokeStyle, {static_cast<double>(style.cap), static_cast<double>(style.join), style.miter_limit,
                                     style.dash_offset, static_cast<double>(style.dashes.size())});
        std::string dashes;
        for (double dash : style.dashes) {
            if (!dashes.empty()) dashes += ' ';
            dashes += plain_number_text(dash);
        }
        // Pushed even when there are no dashes, because the record above owns one text in either
        // case.
        text(std::move(dashes));
    }

    void shape_record(const Shape& shape, bool stroking, double line_width, const Fill& fill) {
        // The line and the rectangle with two values do not use this: each has one opcode for
        // filling and stroking.
        auto pick = [stroking](Opcode fill_opcode, Opcode stroke_opcode) {
            return stroking ? stroke_opcode : fill_opcode;
        };
        auto with_paint = [&](Operands operands) {
            // The last two operands belong to the paint, so a shape may use only the first six;
            // anything it put here would be overwritten. A filled shape carries the width 0.
            operands[6] = line_width;
            operands[7] = paint_operand(fill);
            return operands;
        };
        std::visit(Overloaded{
                       [&](const Rectangle& s) {
                           const auto& r = s.rect;
                           record(pick(Opcode::FillRectangle, Opcode::StrokeRectangle),
                                  with_paint({r.x, r.y, r.width, r.height}));
                       },
                       [&](const RoundedRectangle& s) {
                           const auto& r = s.rect;
                           record(pick(Opcode::FillRoundedRectangle, Opcode::StrokeRoundedRectangle),
                                  with_paint({r.x, r.y, r.width, r.height, s.radius}));
                       },
                       [&](const Ellipse& s) {
                           const auto& r = s.rect;
                           record(pick(Opcode::FillEllipse, Opcode::StrokeEllipse),
                                  with_paint({r.x, r.y, r.width, r.height}));
                       },
                       [&](const TwoValueRectangle& s) {
                           const auto& r = s.rect;
                           record(Opcode::TwoValueRectangle,
                                  with_paint({r.x, r.y, r.width, r.height, s.first, s.second}));
                       },
                       [&](const Line& s) {
                           record(Opcode::Line, with_paint({s.from.x, s.from.y, s.to.x, s.to.y}));
                       },
                       [&](const Polygon& s) {
                           // Only the key goes into the record; the points follow as text, so a
                           // renderer that has the key cached need not parse them.
                           record(pick(Opcode::FillPolygon, Opcode::StrokePolygon),
                                  with_paint({detail::geometry_key(s.points)}));
                           text(detail::points_text(s.points));
                       },
                       [&](const Path& s) {
                           // The fill rule takes the sixth operand, the last one before the paint.
                           record(pick(Opcode::FillPath, Opcode::StrokePath),
                                  with_paint({detail::geometry_key(s), 0, 0, 0, 0, s.even_odd ? 1.0 : 0.0}));
                           text(detail::path_text(s.elements));
                       },
                   },
                   shape);
    }

    // Starts from the bounds of the shape and lets the sixth operand name the kind: 0 for a plain
    // rectangle, 1 rounded, 2 ellipse, 3 path, 4 polygon. For paths and polygons the key then
    // replaces the x of the bounds, while y, width and height stay.
    void clip_record(const Shape& shape) {
        const Rect bounds = shape_bounds(shape);
        Operands operands{bounds.x, bounds.y, bounds.width, bounds.height};
        // Remains empty for shapes that the operands describe in full. Pushing a text for those
        // would shift the pairing of all later texts.
        std::optional<std::string> geometry;
        std::visit(Overloaded{
                       [&](const RoundedRectangle& s) {
                           operands[4] = s.radius;
                           operands[5] = 1;
                       },
                       [&](const Ellipse&) { operands[5] = 2; },
                       [&](const Path& s) {
                           operands[0] = detail::geometry_key(s);
                           // The fill rule sits one place earlier than in a path's shape record,
                           // because the kind occupies the sixth operand here.
                           operands[4] = s.even_odd ? 1 : 0;
                           operands[5] = 3;
                           geometry = detail::path_text(s.elements);
                       },
                       [&](const Polygon& s) {
                           operands[0] = detail::geometry_key(s.points);
                           operands[5] = 4;
                           geometry = detail::points_text(s.points);
                       },
                       // Rectangles, and the rectangle with two values and the line by their bounds.
                       [](const auto&) {},
                   },
                   shape);
        record(Opcode::Clip, operands);
        if (geometry) text(std::move(*geometry));
    }

    void text_records(const DrawText& c) {
        // The font record is written only when something about the font is set, and then before
        // the text record. A missing family still pushes an empty text, so that the font record
        // has its partner.
        if (c.italic || c.family || c.weight_step != weight_step_unset) {
            const FontSpec font{c.family, c.italic, c.weight_step};
            record(Opcode::Font, {static_cast<double>(font.weight()), c.italic ? 1.0 : 0.0});
            text(family_text(c.family));
        }
        // The anchor is packed the way text_anchor unpacks it: horizontal 1 and vertical 3 give 7.
        // The colour is already concrete and does not go through the palette.
        record(Opcode::Text, {c.position.x, c.position.y, 0, 0, c.size,
                              static_cast<double>(c.horizontal_anchor * 4 + c.vertical_anchor), 0,
                              static_cast<double>(packed(c.color))});
        text(c.text);
    }

    void instances_records(const Instances& c) {
        // Leaves before anything is written, so no gradient record is left without a shape to
        // apply to.
        if (c.points.empty()) return;
        gradient_record(c.fill);
        // The count tells a reader how many point records follow and where the real points end,
        // since padding looks just like a point at 0,0.
        record(Opcode::Instances, {static_cast<double>(c.points.size())});
        // Four points fill the eight operands of a record. Six points take two records, the second
        // holding two points and four zeros.
        for (std::size_t first = 0; first < c.points.size(); first += 4) {
            Operands operands{};
            for (std::size_t i = 0; i < 4 && first + i < c.points.size(); ++i) {
                operands[2 * i] = c.points[first + i].x;
                operands[2 * i + 1] = c.points[first + i].y;
            }
            record(Opcode::InstancePoints, operands);
        }
        if (c.stroke) style_record(*c.stroke);
        // The shape itself is written once, after all the points. The presence of a stroke decides
        // between outline and fill.
        shape_record(c.shape, c.stroke.has_value(), c.stroke ? c.stroke->line_width : 0, c.fill);
    }

    // Held by reference, so the palette must outlive the encoder.
    const ThemePalette& m_palette;
    DisplayList m_list;
};

} // namespace

DisplayList DisplayList::encode(std::span<const DrawCommand> commands) {
    // The current palette is looked up once for the whole list, so all commands agree on it. The
    // temporary lives until the inner call has returned.
    return encode(commands, ThemePalette::current());
}

DisplayList DisplayList::encode(std::span<const DrawCommand> commands, const ThemePalette& palette) {
    Encoder encoder(palette);
    for (const auto& command : commands) encoder.encode(command);
    return std::move(encoder).take();
}

} // namespace kuv::canvas
