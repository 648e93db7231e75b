// Conic (sweep) gradients, which cairo lacks: cut into wedges of at most 2
// degrees where the colour changes (30 where it does not), painted as a
// mesh where cairo's mesh painting works and as filled wedges elsewhere.
#pragma once

#include "command_strings.hpp"

#include <cairo.h>

#include <span>
#include <vector>

namespace kuv::gtk::vector {

// One wedge of the sweep: angles in degrees, colours 0xAARRGGBB.
struct ConicSegment {
    double start_angle = 0, end_angle = 0;
    std::uint32_t start_argb = 0, end_argb = 0;
    friend bool operator==(const ConicSegment&, const ConicSegment&) = default;
};

// The wedges of a sweep through the stops beginning at `start_angle`.
// Offsets that are not numbers are left out.
std::vector<ConicSegment> conic_segments(std::span<const GradientStop> stops, double start_angle);

// Sets the context's source to the gradient around (cx, cy), reaching
// `radius`; the current path is kept.
void draw_conic_gradient(cairo_t* cr, std::span<const GradientStop> stops, double cx, double cy, double radius,
                         double start_angle);

// Whether cairo paints mesh patterns on image surfaces here; probed once
// per process.
bool mesh_painting_works();

} // namespace kuv::gtk::vector
