/*
 * Replays a flat list of numbers as cairo drawing. The numbers are cut into records taken in
 * order: drawing records paint, the others change state for the records after them. Gradient,
 * stroke style, font, image source and instances are pending state, used up or dropped by later
 * records, while shadow, clip, transform and blend mode last until changed or restored. Strings
 * come from a separate list that is consumed in step with the records. One drawing record may
 * paint several times, for its instances and for their shadows.
 */
#include "vector_replay.hpp"

#include "../text/label_text.hpp"
#include "argb.hpp"
#include "command_strings.hpp"
#include "conic_gradient.hpp"
#include "drop_shadow.hpp"

#include <kuv/base/overloaded.hpp>
#include <kuv/spec/display_list.hpp>
#include <kuv/spec/font.hpp>

#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

namespace kuv::gtk::vector {
namespace {

using canvas::Opcode;

// One record of the word list. a[0] keeps the raw opcode word, from which op is derived.
struct Record {
    std::optional<Opcode> op;  // none for opcodes without a command
    std::array<double, 9> a{};  // a[1] to a[8] are the operands
};

constexpr int last_opcode = static_cast<int>(Opcode::Blend);

// The opcode: truncated toward zero; NaN is 0.
std::optional<Opcode> opcode_of(double value) {
    // NaN would pass the range test below, as comparisons with it are false, and reach the cast;
    // so it is settled first.
    if (std::isnan(value)) return Opcode::FillRectangle;
    // 3.9 gives opcode 3, and -0.5 gives opcode 0 because only the truncated value is tested.
    const double op = std::trunc(value);
    if (op < 0 || op > last_opcode) return std::nullopt;
    return static_cast<Opcode>(op);
}

// A small whole-number operand (a shape or mode code), truncated; NaN is 0.
int code_of(double value) { return std::isnan(value) ? 0 : static_cast<int>(std::clamp(std::trunc(value), -1.0, 256.0)); }

bool is(const Record& record, Opcode op) { return record.op == op; }

// The records painted with cairo_stroke. Their a[7] is the line width, and they use up the pending
// stroke style.
bool is_stroking(const Record& record) {
    if (!record.op) return false;
    switch (*record.op) {
    case Opcode::StrokeRectangle:
    case Opcode::StrokeEllipse:
    case Opcode::TwoValueRectangle:
    case Opcode::Line:
    case Opcode::StrokePolygon:
    case Opcode::StrokeRoundedRectangle:
    case Opcode::StrokePath: return true;
    default: return false;
    }
}

// Decides whether step paints a record or treats it as a state change. A painting opcode left out
// here would reach the default case of set_state and draw nothing.
bool is_drawing(const Record& record) {
    if (!record.op) return false;
    switch (*record.op) {
    case Opcode::FillRectangle:
    case Opcode::FillRoundedRectangle:
    case Opcode::FillEllipse:
    case Opcode::Text:
    case Opcode::FillPolygon:
    case Opcode::FillPath:
    case Opcode::Image: return true;
    default: return is_stroking(record);
    }
}

// Says which records consume a string. The strings carry no index, so one wrong answer here hands
// every later record its neighbour's text.
bool takes_text(const Record& record) {
    if (!record.op) return false;
    switch (*record.op) {
    case Opcode::Text:
    case Opcode::FillPolygon:
    case Opcode::StrokePolygon:
    case Opcode::Gradient:
    case Opcode::FillPath:
    case Opcode::StrokePath:
    case Opcode::StrokeStyle:
    case Opcode::Font: return true;
    // Only clips by path (3) and by polygon (4) need a string; the other shapes are given by the
    // operands.
    case Opcode::Clip: return code_of(record.a[6]) == 3 || code_of(record.a[6]) == 4;
    default: return false;
    }
}

// x0, y0, x1, y1 of what a shape covers, for gradient geometry.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

// A negative width or height is kept, so x1 can be less than x0.
Box rect_box(const Record& r) { return {r.a[1], r.a[2], r.a[1] + r.a[3], r.a[2] + r.a[4]}; }

// Needs at least one point; both callers return earlier when they have none.
Box box_of(std::span<const Point> points) {
    Box box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points)
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    return box;
}

// The radius is held to half the shorter side so that the corners cannot overlap: 100 by 20 with
// radius 15 uses 10. The arcs run clockwise on screen from the top right, and cairo_arc draws the
// straight sides by joining each arc to the one before.
void append_rounded_rectangle(cairo_t* cr, const Record& r) {
    const double radius = std::clamp(r.a[5], 0.0, std::max(0.0, std::min(r.a[3] / 2, r.a[4] / 2)));
    const double x = r.a[1], y = r.a[2], w = r.a[3], h = r.a[4];
    constexpr double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, pi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, pi / 2, pi);
    cairo_arc(cr, x + radius, y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// A zero side would make the scale singular and stop the context for good.
bool append_ellipse(cairo_t* cr, const Record& r) {
    if (r.a[3] == 0 || r.a[4] == 0 || !std::isfinite(r.a[3]) || !std::isfinite(r.a[4])) return false;
    // A unit circle under a scaled matrix becomes the ellipse. Restoring the matrix before any
    // stroke keeps the line evenly wide, and the path survives the restore.
    cairo_save(cr);
    cairo_translate(cr, r.a[1] + r.a[3] / 2, r.a[2] + r.a[4] / 2);
    cairo_scale(cr, r.a[3] / 2, r.a[4] / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
    return true;
}

// Adds a closed polygon and returns its bounding box, or nothing when the text yields no points,
// which paint_command takes as nothing to paint.
std::optional<Box> append_polygon(cairo_t* cr, std::string_view text) {
    const std::vector<Point> points = parse_point_list(text);
    if (points.empty()) return std::nullopt;
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    cairo_close_path(cr);
    return box_of(points);
}

// The box returned covers only the end points of the steps. Control points are left out, so a
// curve can bulge beyond the box that gradient geometry is based on.
std::optional<Box> append_path(cairo_t* cr, std::string_view text) {
    std::vector<Point> ends;
    for (const PathStep& step : parse_path_data(text)) {
        std::visit(Overloaded{
                       [&](const MoveTo& move) {
                           cairo_move_to(cr, move.to.x, move.to.y);
                           ends.push_back(move.to);
                       },
                       [&](const LineTo& line) {
                           cairo_line_to(cr, line.to.x, line.to.y);
                           ends.push_back(line.to);
                       },
                       [&](const CubicTo& cubic) {
                           cairo_curve_to(cr, cubic.first.x, cubic.first.y, cubic.second.x, cubic.second.y,
                                          cubic.to.x, cubic.to.y);
                           ends.push_back(cubic.to);
                       },
                       [&](const QuadTo& quad) {
                           // Without a current point the curve starts at its own control point.
                           double x0 = quad.control.x, y0 = quad.control.y;
                           if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
                           else cairo_move_to(cr, x0, y0);
                           const Point c = quad.control, p = quad.to;
                           // cairo has only cubic curves. Handles two thirds of the way from each
                           // end to the control point give the same curve: from (0, 0) by (3, 3)
                           // to (6, 0) they are (2, 2) and (4, 2).
                           cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0),
                                          p.x + 2.0 / 3 * (c.x - p.x), p.y + 2.0 / 3 * (c.y - p.y), p.x, p.y);
                           ends.push_back(quad.to);
                       },
                       [&](const Close&) { cairo_close_path(cr); },
                   },
                   step);
    }
    if (ends.empty()) return std::nullopt;
    return box_of(ends);
}

// cairo refuses a negative dash, or dashes that are all 0, by stopping the
// context: such a list draws solid.
bool usable_dashes(const std::vector<double>& dashes) {
    if (dashes.empty()) return false;
    bool any_length = false;
    for (double dash : dashes) {
        // The negated comparison also catches NaN. A list of 4 and 0 is usable; 4 and -1 is not.
        if (!(dash >= 0) || !std::isfinite(dash)) return false;
        any_length = any_length || dash > 0;
    }
    return any_length;
}

struct Gradient {
    std::vector<GradientStop> stops;
    // Read according to kind, mostly as fractions of the shape's box: start and end point for
    // linear, centre and radius for radial, centre and then a start angle in degrees for conic.
    std::array<double, 4> geometry{};
    int kind = 0;  // 0 linear, 1 radial, 2 conic
};

// The defaults are also what a stroke without a pending style gets: solid, butt caps and miter
// joins.
struct StrokeStyleState {
    std::vector<double> dashes;
    double cap = 0, join = 0, miter_limit = 10, dash_offset = 0;
};

// An empty family or a weight below 1 leaves the default of FontSpec in place.
struct FontState {
    std::string family;
    double weight = 0;
    bool italic = false;
};

// Carries the state that outlives a single record through one replay. It is meant for one run, as
// the position in the texts is not reset. The texts and the image lookup belong to the caller and
// have to outlive the object.
class Replay final {
public:
    Replay(cairo_t* cr, std::span<const std::string> texts, double device_scale, const ImageLookup& images)
        : m_cr(cr), m_texts(texts), m_device_scale(device_scale), m_images(images) {
        // Taken before any Transform record can change it, because shadow blur and offset are
        // measured in this matrix.
        cairo_get_matrix(cr, &m_start_matrix);
    }

    void run(std::span<const double> words) {
        std::vector<Record> records;
        // Words at the end that do not fill a whole record are ignored.
        for (std::size_t at = 0; at + canvas::record_words <= words.size(); at += canvas::record_words) {
            Record record;
            std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(at), 9, record.a.begin());
            record.op = opcode_of(record.a[0]);
            records.push_back(record);
        }
        // Blend modes act on what is already on the target. If any record sets a mode other than
        // 0, the whole list is drawn into a group, so modes mix only with this replay's own
        // drawing; this has to be known before the first record paints.
        const bool grouped = std::ranges::any_of(records, [](const Record& r) {
            return is(r, Opcode::Blend) && code_of(r.a[1]) != 0;
        });
        if (grouped) cairo_push_group(m_cr);
        for (const Record& record : records) step(record);
        // Closes the saves left open. They were made inside the group, so they have to be undone
        // before it is popped.
        for (; !m_saved_shadows.empty(); m_saved_shadows.pop_back()) cairo_restore(m_cr);
        if (grouped) {
            // Popping also brings back the operator from before the push, so the last blend mode
            // does not affect how the group is laid on the target.
            cairo_pop_group_to_source(m_cr);
            cairo_paint(m_cr);
        }
    }

private:
    // Hands out the strings strictly in order; once they are used up, the result is an empty view.
    std::string_view next_text() {
        if (m_next_text >= m_texts.size()) return {};
        return m_texts[m_next_text++];
    }

    // The order of the parts matters. A pending font or image source is dropped first unless this
    // record can use or replace it, so one font serves a run of Text records and ends at the first
    // other record. The instances are cleared last, because the drawing record right after them
    // still has to see them.
    void step(const Record& r) {
        if (!is(r, Opcode::Text) && !is(r, Opcode::Font)) m_font.reset();
        if (!is(r, Opcode::Image) && !is(r, Opcode::ImageSource)) m_image_source.reset();
        const std::string_view text = takes_text(r) ? next_text() : std::string_view{};
        if (is_drawing(r)) draw_command(r, text);
        else set_state(r, text);
        if (!is(r, Opcode::Instances) && !is(r, Opcode::InstancePoints)) {
            m_instance_limit = 0;
            m_instances.clear();
        }
    }

    void set_state(const Record& r, std::string_view text) {
        // An unknown opcode changes nothing here, though step still drops pending state for it.
        if (!r.op) return;
        switch (*r.op) {
        case Opcode::Save:
            cairo_save(m_cr);
            // cairo does not know about the shadow, so it gets a stack of its own, whose depth
            // also counts the open saves.
            m_saved_shadows.push_back(m_shadow);
            break;
        case Opcode::Restore:
            // A Restore without a Save is ignored. Passed on, it would undo a save made by the
            // caller or put the context in error.
            if (m_saved_shadows.empty()) break;
            m_shadow = m_saved_shadows.back();
            m_saved_shadows.pop_back();
            cairo_restore(m_cr);
            break;
        case Opcode::Transform: transform(r); break;
        case Opcode::Gradient:
            // A negative kind becomes 0, and set_gradient_source draws whatever is neither 1 nor 2
            // as linear.
            m_gradient = Gradient{parse_stop_list(text),
                                  {r.a[1], r.a[2], r.a[3], r.a[4]},
                                  std::clamp(code_of(r.a[6]), 0, 255)};
            break;
        case Opcode::Clip: clip(r, text); break;
        case Opcode::StrokeStyle:
            m_stroke_style = StrokeStyleState{parse_dash_list(text), r.a[1], r.a[2], r.a[3], r.a[4]};
            break;
        case Opcode::Font: m_font = FontState{std::string(text), r.a[1], r.a[2] > 0.5}; break;
        case Opcode::Instances:
            // Casting a number that size_t cannot hold is undefined, so negative values and NaN
            // become 0 and huge ones are capped; 2.9 gives 2.
            m_instance_limit = !(r.a[1] > 0) ? 0
                               : r.a[1] >= static_cast<double>(std::numeric_limits<std::size_t>::max())
                                   ? std::numeric_limits<std::size_t>::max()
                                   : static_cast<std::size_t>(r.a[1]);
            m_instances.clear();
            break;
        case Opcode::InstancePoints:
            // A record holds up to four offsets, and those beyond the announced count are ignored:
            // with a limit of 6 the first record adds four and the second two. Without a preceding
            // Instances record the limit is 0 and nothing is added.
            for (std::size_t i = 1; i <= 7 && m_instances.size() < m_instance_limit; i += 2)
                m_instances.push_back({r.a[i], r.a[i + 1]});
            break;
        case Opcode::ImageSource: m_image_source = Box{r.a[1], r.a[2], r.a[1] + r.a[3], r.a[2] + r.a[4]}; break;
        case Opcode::Shadow: {
            const std::uint32_t argb = argb_operand(r.a[8]);
            // 16777216 is 2 to the power of 24, so a colour below it has an alpha byte of 0 and
            // turns the shadow off.
            if (argb >= 16777216U) m_shadow = {true, r.a[1], r.a[2], std::max(r.a[3], 0.0), argb};
            else m_shadow.on = false;
            break;
        }
        case Opcode::Blend: cairo_set_operator(m_cr, blend_operator(code_of(r.a[1]))); break;
        default: break;
        }
    }

    // A singular matrix would stop the context for good: it is skipped.
    void transform(const Record& r) {
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, r.a[1], r.a[2], r.a[3], r.a[4], r.a[5], r.a[6]);
        // Inverting works in place, so the test is made on a copy.
        cairo_matrix_t inverse = matrix;
        if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return;
        cairo_transform(m_cr, &matrix);
    }

    // Mode 7 takes away what is already drawn under the new shape; the group made in run limits
    // that to this replay. Unknown modes draw as OVER.
    static cairo_operator_t blend_operator(int mode) {
        switch (mode) {
        case 1: return CAIRO_OPERATOR_MULTIPLY;
        case 2: return CAIRO_OPERATOR_SCREEN;
        case 3: return CAIRO_OPERATOR_OVERLAY;
        case 4: return CAIRO_OPERATOR_DARKEN;
        case 5: return CAIRO_OPERATOR_LIGHTEN;
        case 6: return CAIRO_OPERATOR_ADD;
        case 7: return CAIRO_OPERATOR_DEST_OUT;
        default: return CAIRO_OPERATOR_OVER;
        }
    }

    // The new shape is intersected with the clip in force, so the clip can only shrink until a
    // Restore. A shape that adds nothing, such as an ellipse with a zero side or a polygon without
    // points, leaves an empty path and clips everything away.
    void clip(const Record& r, std::string_view text) {
        const int shape = code_of(r.a[6]);
        cairo_new_path(m_cr);
        if (shape == 1) append_rounded_rectangle(m_cr, r);
        else if (shape == 2) append_ellipse(m_cr, r);
        else if (shape == 3) append_path(m_cr, text);
        else if (shape == 4) append_polygon(m_cr, text);
        else cairo_rectangle(m_cr, r.a[1], r.a[2], r.a[3], r.a[4]);
        if (shape == 3 && r.a[5] > 0.5) cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(m_cr);
        // Later fills count on the winding rule, so it is put back right after the clip.
        cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    }

    // Paints the record once where it stands, or once per pending offset instead. The gradient is
    // dropped only after the loop, so that each copy gets it, and even when the record was a text
    // or image that has no use for it. A fill leaves the stroke style pending for a later stroke.
    void draw_command(const Record& r, std::string_view text) {
        if (m_instances.empty()) {
            draw_with_shadow(r, text);
        } else {
            for (const Point& offset : m_instances) {
                cairo_save(m_cr);
                cairo_translate(m_cr, offset.x, offset.y);
                draw_with_shadow(r, text);
                cairo_restore(m_cr);
            }
        }
        m_gradient.reset();
        if (is_stroking(r)) m_stroke_style.reset();
    }

    // The shadow goes first so that the shape covers it.
    void draw_with_shadow(const Record& r, std::string_view text) {
        if (m_shadow.on)
            paint_shadow(m_cr, m_shadow, m_start_matrix, m_device_scale,
                         [&](cairo_t* target) { paint_command(target, r, text); });
        paint_command(m_cr, r, text);
    }

    // Paints on the context given, which may be the recorder of a shadow instead of m_cr, and can
    // run several times for one record. It therefore only reads the pending state and leaves
    // dropping it to draw_command and step.
    void paint_command(cairo_t* cr, const Record& r, std::string_view text) {
        set_source_argb(cr, argb_operand(r.a[8]));
        const bool stroking = is_stroking(r);
        if (stroking) apply_stroke_style(cr, r.a[7]);
        std::optional<Box> box;
        switch (*r.op) {
        case Opcode::Text: draw_text(cr, r, text); return;
        case Opcode::Image: draw_image(cr, r); return;
        case Opcode::FillRectangle:
        case Opcode::StrokeRectangle:
            cairo_rectangle(cr, r.a[1], r.a[2], r.a[3], r.a[4]);
            box = rect_box(r);
            break;
        case Opcode::FillRoundedRectangle:
        case Opcode::StrokeRoundedRectangle:
            append_rounded_rectangle(cr, r);
            box = rect_box(r);
            break;
        case Opcode::FillEllipse:
        case Opcode::StrokeEllipse:
            if (append_ellipse(cr, r)) box = rect_box(r);
            break;
        // Draws an open arc on the largest circle centred in the rectangle, with the start angle
        // in a[5] and the sweep in a[6], both in degrees: 90 and 180 run from the bottom over the
        // left to the top. The ends are round whatever cap the pending style asks for.
        case Opcode::TwoValueRectangle: {
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            const double radius = std::min(r.a[3], r.a[4]) / 2;
            const double start = r.a[5] * std::numbers::pi / 180;
            const double end = (r.a[5] + r.a[6]) * std::numbers::pi / 180;
            cairo_new_sub_path(cr);
            cairo_arc(cr, r.a[1] + r.a[3] / 2, r.a[2] + r.a[4] / 2, std::max(radius, 0.0), start, end);
            box = rect_box(r);
            break;
        }
        case Opcode::Line:
            cairo_move_to(cr, r.a[1], r.a[2]);
            cairo_line_to(cr, r.a[3], r.a[4]);
            box = Box{std::min(r.a[1], r.a[3]), std::min(r.a[2], r.a[4]), std::max(r.a[1], r.a[3]),
                      std::max(r.a[2], r.a[4])};
            break;
        case Opcode::FillPolygon:
        case Opcode::StrokePolygon: box = append_polygon(cr, text); break;
        case Opcode::FillPath:
        case Opcode::StrokePath: box = append_path(cr, text); break;
        default: break;
        }
        // No box means there is nothing to paint; clearing the path keeps leftovers out of the
        // next shape.
        if (!box) {
            cairo_new_path(cr);
            return;
        }
        // The shape's path is already on the context here, which works because draw_conic_gradient
        // keeps the path. For a stroke the line width must be set by now, as the conic radius
        // depends on it.
        if (m_gradient) set_gradient_source(cr, *box, stroking);
        const bool even_odd = is(r, Opcode::FillPath) && r.a[6] > 0.5;
        if (even_odd) cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        if (stroking) cairo_stroke(cr);
        else cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }

    void apply_stroke_style(cairo_t* cr, double line_width) {
        // Each setting is written every time, defaults included, so nothing carries over from an
        // earlier stroke or from the caller.
        const StrokeStyleState style = m_stroke_style.value_or(StrokeStyleState{});
        cairo_set_line_cap(cr, style.cap == 1   ? CAIRO_LINE_CAP_ROUND
                               : style.cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                                : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, style.join == 1   ? CAIRO_LINE_JOIN_ROUND
                                : style.join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                                  : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, style.miter_limit);
        if (usable_dashes(style.dashes))
            cairo_set_dash(cr, style.dashes.data(), static_cast<int>(style.dashes.size()), style.dash_offset);
        else cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_line_width(cr, std::isfinite(line_width) ? std::max(line_width, 0.0) : 0.0);
    }

    void set_gradient_source(cairo_t* cr, const Box& box, bool stroking) {
        const Gradient& gradient = *m_gradient;
        const auto& [g1, g2, g3, g4] = gradient.geometry;
        const double x = box.x0, y = box.y0, w = box.width(), h = box.height();
        cairo_pattern_t* pattern = nullptr;
        if (gradient.kind == 2) {
            // The sweep has to reach everything that gets painted: the farthest corner, for a
            // stroke also the miter points, which stick out by at most the miter limit times half
            // the line width, and 2 units to spare. A filled 30 by 40 box with its centre in the
            // middle gives 25 + 2 = 27.
            const double cx = x + g1 * w, cy = y + g2 * h;
            double farthest = 0;
            for (const auto& [px, py] : {std::pair{x, y}, std::pair{x + w, y}, std::pair{x, y + h}, std::pair{x + w, y + h}})
                farthest = std::max(farthest, std::hypot(px - cx, py - cy));
            const StrokeStyleState style = m_stroke_style.value_or(StrokeStyleState{});
            const double outset = stroking ? std::max(style.miter_limit, 1.0) * cairo_get_line_width(cr) / 2 : 0;
            draw_conic_gradient(cr, gradient.stops, cx, cy, outset + farthest + 2, g3);
            return;
        }
        if (gradient.kind == 1) {
            // The pattern's matrix maps the box onto the unit square; a flat
            // box has no such matrix and keeps the plain colour.
            if (!(w > 0) || !(h > 0)) return;
            // Centre and radius are fractions of the box, so in a box that is not square the
            // circle is stretched to an ellipse.
            pattern = cairo_pattern_create_radial(g1, g2, 0, g1, g2, g3);
            cairo_matrix_t to_unit;
            // With a box at (10, 20) of 100 by 50, the point (60, 45) maps to (0.5, 0.5).
            cairo_matrix_init(&to_unit, 1 / w, 0, 0, 1 / h, -x / w, -y / h);
            cairo_pattern_set_matrix(pattern, &to_unit);
        } else {
            pattern = cairo_pattern_create_linear(x + g1 * w, y + g2 * h, x + g3 * w, y + g4 * h);
        }
        for (const GradientStop& stop : gradient.stops) add_stop_argb(pattern, stop.offset, stop.argb);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
    }

    void draw_text(cairo_t* cr, const Record& r, std::string_view text) {
        const double size = r.a[5];
        if (!(size > 0) || !std::isfinite(size)) return;
        FontSpec font;
        if (m_font) {
            if (!m_font->family.empty()) font.family = m_font->family;
            font.italic = m_font->italic;
            // NaN fails this test as well and keeps the default; the cap at 1000 keeps the cast in
            // range.
            if (m_font->weight >= 1)
                font.weight_step = font_weight_step(static_cast<std::uint16_t>(std::min(m_font->weight, 1000.0)));
        }
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* description = text::font_description_for(font, size);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        const auto [horizontal, vertical] = kuv::canvas::text_anchor(r.a[6]);
        double x = r.a[1], y = r.a[2];
        // Pango places a layout by its top left corner, so other anchors shift the point by a
        // share of the layout's size. Horizontally 1 centres and 2 puts the right edge at x;
        // vertically 1 is the middle, 2 the baseline and 3 the bottom. A text 80 wide centred at x
        // = 100 starts at 60.
        if (horizontal != 0 || vertical != 0) {
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            const double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
            if (horizontal == 1) x -= logical.width / 2.0;
            else if (horizontal == 2) x -= logical.width;
            if (vertical == 1) y -= logical.height / 2.0;
            else if (vertical == 2) y -= baseline;
            else if (vertical == 3) y -= logical.height;
        }
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
        cairo_new_path(cr);
        g_object_unref(layout);
    }

    void draw_image(cairo_t* cr, const Record& r) {
        if (!m_images) return;
        const double handle = r.a[5];
        if (!(handle >= 0)) return;
        // As a double the literal is 2 to the power of 64. From there on the cast would be out of
        // range, so the largest handle is passed instead.
        GdkPixbuf* pixbuf =
            m_images(handle >= 18446744073709551615.0 ? UINT64_MAX : static_cast<std::uint64_t>(handle));
        if (!pixbuf) return;
        const double image_w = gdk_pixbuf_get_width(pixbuf), image_h = gdk_pixbuf_get_height(pixbuf);
        Box source{0, 0, image_w, image_h};
        if (m_image_source) {
            if (!(m_image_source->width() > 0) || !(m_image_source->height() > 0)) return;
            // The requested part is cut down to the image, and what is left still fills the whole
            // target: in an image 100 wide, 50 to 150 becomes 50 to 100, and a target 200 wide
            // scales it by 4.
            source = {std::max(m_image_source->x0, 0.0), std::max(m_image_source->y0, 0.0),
                      std::min(m_image_source->x1, image_w), std::min(m_image_source->y1, image_h)};
            if (!(source.width() > 0) || !(source.height() > 0)) return;
        }
        if (!(r.a[3] > 0) || !(r.a[4] > 0) || image_w < 1 || image_h < 1) return;
        cairo_save(cr);
        if (m_image_source) {
            // The paint below covers the whole pixbuf, so without this clip the image around the
            // chosen part would show outside the target rectangle.
            cairo_rectangle(cr, r.a[1], r.a[2], r.a[3], r.a[4]);
            cairo_clip(cr);
        }
        cairo_translate(cr, r.a[1], r.a[2]);
        cairo_scale(cr, r.a[3] / source.width(), r.a[4] / source.height());
        gdk_cairo_set_source_pixbuf(cr, pixbuf, -source.x0, -source.y0);
        cairo_paint_with_alpha(cr, std::isnan(r.a[6]) ? 0 : std::clamp(r.a[6], 0.0, 1.0));
        cairo_restore(cr);
    }

    cairo_t* m_cr;
    std::span<const std::string> m_texts;
    std::size_t m_next_text = 0;
    double m_device_scale;
    // Held by reference, so the function object has to live until run has finished.
    const ImageLookup& m_images;
    cairo_matrix_t m_start_matrix{};

    Shadow m_shadow;
    // One entry for each Save record still open.
    std::vector<Shadow> m_saved_shadows;
    std::optional<Gradient> m_gradient;
    std::optional<StrokeStyleState> m_stroke_style;
    std::optional<FontState> m_font;
    std::optional<Box> m_image_source;
    std::size_t m_instance_limit = 0;
    std::vector<Point> m_instances;
};

} // namespace

void draw(cairo_t* cr, std::span<const double> words, std::span<const std::string> texts, double device_scale,
          const ImageLookup& images) {
    // A scale of 0, a negative one or NaN counts as 1, since paint_shadow divides by it.
    Replay(cr, texts, device_scale > 0 ? device_scale : 1, images).run(words);
}

} // namespace kuv::gtk::vector
