// Display-list colours: 0xAARRGGBB, not premultiplied.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace kuv::gtk::vector {

struct UnitRgba {
    double red = 0, green = 0, blue = 0, alpha = 0;
};

// The top byte needs no mask because the shift leaves nothing above it. 0x80FF0000 becomes red 1,
// green 0, blue 0 and alpha 128/255, about 0.502.
inline UnitRgba unit_rgba(std::uint32_t argb) {
    return {((argb >> 16) & 0xff) / 255.0, ((argb >> 8) & 0xff) / 255.0, (argb & 0xff) / 255.0, (argb >> 24) / 255.0};
}

// A colour operand: clamped to 0 .. 2^32 − 1 and truncated; NaN is 0.
inline std::uint32_t argb_operand(double value) {
    // The negated test also catches NaN, for which each comparison is false; both range checks
    // must precede the cast, which is undefined for values that do not fit.
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return 0xffffffffU;
    return static_cast<std::uint32_t>(value);
}

inline void set_source_argb(cairo_t* cr, std::uint32_t argb) {
    const UnitRgba c = unit_rgba(argb);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

inline void add_stop_argb(cairo_pattern_t* pattern, double offset, std::uint32_t argb) {
    const UnitRgba c = unit_rgba(argb);
    cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
}

} // namespace kuv::gtk::vector
