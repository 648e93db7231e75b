/*
 * Turns colour stops placed around a circle into the cairo context's current source. The stops are
 * first stretched into spans that cover the whole turn, then cut into short wedges whose edge
 * colours are interpolated, and the wedges go to one of two painters. PDF, PS and SVG targets, and
 * other targets when the probe has found meshes to work, get a mesh pattern; the rest get wedges
 * filled into a group. The caller does the filling afterwards, with the path it had already built.
 */
#include "conic_gradient.hpp"

#include "argb.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kuv::gtk::vector {
namespace {

struct Span {
    double from = 0, to = 0;  // fractions of the turn
    std::uint32_t from_argb = 0, to_argb = 0;
};

// Blends each of the four bytes on its own and rounds to nearest: halfway from 0x00 to 0xff is
// 127.5, which becomes 128. The clamp keeps a result from spilling into the neighbouring byte.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t mixed = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const double from = (a >> shift) & 0xff;
        const double to = (b >> shift) & 0xff;
        const long channel = std::clamp(std::lround(from + (to - from) * t), 0L, 255L);
        mixed |= static_cast<std::uint32_t>(channel) << shift;
    }
    return mixed;
}

// Takes the stops in list order without sorting: an offset lower than the one before is raised to
// it, so the spans ascend, touch and cover 0 to 1. Offsets 0.25 and 0.75 give 0 to 0.25 in the
// first colour, 0.25 to 0.75 blended and 0.75 to 1 in the last colour. Without a usable stop there
// are no spans.
std::vector<Span> spans_of(std::span<const GradientStop> all) {
    std::vector<GradientStop> stops;
    for (const GradientStop& stop : all)
        if (!std::isnan(stop.offset)) stops.push_back(stop);
    std::vector<Span> spans;
    if (stops.empty()) return spans;
    double previous = std::clamp(stops.front().offset, 0.0, 1.0);
    if (previous > 0) spans.push_back({0, previous, stops.front().argb, stops.front().argb});
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const double end = std::min(std::max(previous, stops[i].offset), 1.0);
        // Two stops at the same offset make no span, but the next span starts from the later one's
        // colour, which gives a hard edge there.
        if (end > previous) spans.push_back({previous, end, stops[i - 1].argb, stops[i].argb});
        previous = std::max(previous, end);
    }
    if (previous < 1) spans.push_back({previous, 1, stops.back().argb, stops.back().argb});
    return spans;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

void add_corner_colour(cairo_pattern_t* mesh, unsigned corner, std::uint32_t argb) {
    const UnitRgba c = unit_rgba(argb);
    cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, c.red, c.green, c.blue, c.alpha);
}

cairo_pattern_t* conic_mesh(const std::vector<ConicSegment>& segments, double cx, double cy, double radius) {
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    for (const ConicSegment& segment : segments) {
        const double a0 = radians(segment.start_angle);
        const double a1 = radians(segment.end_angle);
        // Handle length with which a cubic curve follows a circular arc of this angle; for 2
        // degrees it is about 0.0116 of the radius.
        const double handle = radius * 4.0 / 3.0 * std::tan((a1 - a0) / 4);
        cairo_mesh_pattern_begin_patch(mesh);
        // A patch has four sides. Starting and ending at the centre leaves the fourth without
        // length, so corners 0 and 3 share the centre and corners 1 and 2 are the ends of the arc.
        cairo_mesh_pattern_move_to(mesh, cx, cy);
        cairo_mesh_pattern_line_to(mesh, cx + radius * std::cos(a0), cy + radius * std::sin(a0));
        cairo_mesh_pattern_curve_to(mesh, cx + radius * std::cos(a0) - handle * std::sin(a0),
                                    cy + radius * std::sin(a0) + handle * std::cos(a0),
                                    cx + radius * std::cos(a1) + handle * std::sin(a1),
                                    cy + radius * std::sin(a1) - handle * std::cos(a1), cx + radius * std::cos(a1),
                                    cy + radius * std::sin(a1));
        cairo_mesh_pattern_line_to(mesh, cx, cy);
        // Corners 0 and 1 lie on the starting edge, 2 and 3 on the ending edge, so the colour
        // changes with the angle and not along a radius.
        add_corner_colour(mesh, 0, segment.start_argb);
        add_corner_colour(mesh, 1, segment.start_argb);
        add_corner_colour(mesh, 2, segment.end_argb);
        add_corner_colour(mesh, 3, segment.end_argb);
        cairo_mesh_pattern_end_patch(mesh);
    }
    return mesh;
}

// Raster targets where mesh painting fails: each wedge filled with a
// linear gradient across it, into a group that becomes the source.
void set_wedges_as_source(cairo_t* cr, const std::vector<ConicSegment>& segments, double cx, double cy,
                          double radius) {
    // cairo_save does not cover the path, and the wedges need it for themselves, so the caller's
    // path is copied and appended again once the matrix is restored.
    cairo_path_t* kept = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    // A group is sized to the current clip, so this keeps its surface to the square around the
    // circle.
    cairo_rectangle(cr, cx - radius, cy - radius, 2 * radius, 2 * radius);
    cairo_clip(cr);
    cairo_push_group(cr);
    // Replacing instead of blending, without antialiasing, lets neighbouring wedges meet on whole
    // pixels. Blended, partly covered edges would show as faint seams.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (const ConicSegment& segment : segments) {
        const double a0 = radians(segment.start_angle);
        const double a1 = radians(segment.end_angle);
        const double x0 = cx + radius * std::cos(a0), y0 = cy + radius * std::sin(a0);
        const double x1 = cx + radius * std::cos(a1), y1 = cy + radius * std::sin(a1);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, x0, y0);
        cairo_arc(cr, cx, cy, radius, a0, a1);
        cairo_close_path(cr);
        if (segment.start_argb == segment.end_argb) {
            set_source_argb(cr, segment.start_argb);
            cairo_fill(cr);
            continue;
        }
        // Runs along the chord between the arc's ends. It matches the sweep at the rim and only
        // approximates it near the centre, which is tolerable because wedges with two colours span
        // at most 2 degrees.
        cairo_pattern_t* across = cairo_pattern_create_linear(x0, y0, x1, y1);
        add_stop_argb(across, 0, segment.start_argb);
        add_stop_argb(across, 1, segment.end_argb);
        cairo_set_source(cr, across);
        cairo_pattern_destroy(across);
        cairo_fill(cr);
    }
    // The group was pushed inside the save, so it is popped before the restore. Its pattern
    // becomes the source after the restore, which would otherwise bring the old source back.
    cairo_pattern_t* group = cairo_pop_group(cr);
    cairo_restore(cr);
    cairo_set_source(cr, group);
    cairo_pattern_destroy(group);
    cairo_append_path(cr, kept);
    cairo_path_destroy(kept);
}

// A recording surface, such as the one a shadow is drawn on, is not in this list and goes by the
// mesh probe.
bool is_vector_target(cairo_t* cr) {
    switch (cairo_surface_get_type(cairo_get_target(cr))) {
    case CAIRO_SURFACE_TYPE_PDF:
    case CAIRO_SURFACE_TYPE_PS:
    case CAIRO_SURFACE_TYPE_SVG: return true;
    default: return false;
    }
}

} // namespace

std::vector<ConicSegment> conic_segments(std::span<const GradientStop> stops, double start_angle) {
    std::vector<ConicSegment> segments;
    for (const Span& span : spans_of(stops)) {
        const double length = span.to - span.from;
        const double step = span.from_argb == span.to_argb ? 30 : 2;
        // Rounding up keeps each wedge within the step: a quarter turn is 90 degrees and gives 45
        // wedges between two colours, or 3 in a single one.
        const int count = std::max(static_cast<int>(std::ceil(length * 360 / step)), 1);
        for (int k = 1; k <= count; ++k) {
            const double t0 = static_cast<double>(k - 1) / count;
            // The last wedge takes the span's exact end, so rounding cannot open a gap before the
            // next span.
            const double t1 = k == count ? 1.0 : static_cast<double>(k) / count;
            segments.push_back({(span.from + length * t0) * 360 + start_angle,
                                (k == count ? span.to : span.from + length * t1) * 360 + start_angle,
                                mix(span.from_argb, span.to_argb, t0), mix(span.from_argb, span.to_argb, t1)});
        }
    }
    return segments;
}

void draw_conic_gradient(cairo_t* cr, std::span<const GradientStop> stops, double cx, double cy, double radius,
                         double start_angle) {
    // Without usable stops this is empty, and the source becomes a pattern that paints nothing.
    const std::vector<ConicSegment> segments = conic_segments(stops, start_angle);
    if (is_vector_target(cr) || mesh_painting_works()) {
        cairo_pattern_t* mesh = conic_mesh(segments, cx, cy, radius);
        cairo_set_source(cr, mesh);
        cairo_pattern_destroy(mesh);
        return;
    }
    set_wedges_as_source(cr, segments, cx, cy, radius);
}

// Paints one opaque patch over a small image and reads a pixel on either side of the diagonal, so
// a patch that is only half painted counts as not working.
bool mesh_painting_works() {
    static const bool works = [] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
        cairo_t* cr = cairo_create(surface);
        cairo_pattern_t* mesh = cairo_pattern_create_mesh();
        // Keeps this value when the surface, context or pattern cannot be set up, so the mesh is
        // then used.
        bool painted = true;
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_status(cr) == CAIRO_STATUS_SUCCESS &&
            cairo_pattern_status(mesh) == CAIRO_STATUS_SUCCESS) {
            cairo_mesh_pattern_begin_patch(mesh);
            cairo_mesh_pattern_move_to(mesh, 0, 0);
            cairo_mesh_pattern_line_to(mesh, 16, 0);
            cairo_mesh_pattern_line_to(mesh, 16, 16);
            cairo_mesh_pattern_line_to(mesh, 0, 16);
            for (unsigned corner = 0; corner < 4; ++corner)
                cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, 1, 0, 0, 1);
            cairo_mesh_pattern_end_patch(mesh);
            cairo_set_source(cr, mesh);
            cairo_paint(cr);
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const auto alpha_at = [&](int x, int y) {
                // ARGB32 pixels are 32-bit words in the machine's own byte order, so reading whole
                // words finds alpha in the top byte on any machine.
                return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 24;
            };
            painted = data && alpha_at(12, 3) == 255 && alpha_at(3, 12) == 255;
        }
        cairo_pattern_destroy(mesh);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return painted;
    }();
    return works;
}

} // namespace kuv::gtk::vector
