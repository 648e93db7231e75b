// Drop shadows of drawing commands: the command recorded at device
// resolution, its coverage blurred in software and laid under it in the
// shadow colour.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>

namespace kuv::gtk::vector {

struct Shadow {
    bool on = false;
    double offset_x = 0, offset_y = 0;
    double blur = 0;
    std::uint32_t argb = 0;
};

// Paints the shadow of what `draw` paints on a context with the current
// matrix of `cr`. Blur and offset are in the coordinates of `start_matrix`
// (the matrix when the drawing began); `device_scale` is the pixels per
// device unit of the mask. A mask that would be empty or larger than
// 67108864 pixels paints nothing.
void paint_shadow(cairo_t* cr, const Shadow& shadow, const cairo_matrix_t& start_matrix, double device_scale,
                  const std::function<void(cairo_t*)>& draw);

} // namespace kuv::gtk::vector
