// Sizes handed to GTK as integers: clamped to the signed 32-bit range, a
// value that is not a number becoming 0, never an out-of-range conversion.
#pragma once

#include <gtk/gtk.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace kuv::gtk::detail {

// Truncates toward zero after clamping.
inline int clamp_to_int(double value) {
    if (std::isnan(value)) return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    if (value <= low) return std::numeric_limits<std::int32_t>::min();
    if (value >= high) return std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(value);
}

// Nearest integer, halves away from zero.
inline int round_to_int(double value) { return clamp_to_int(std::round(value)); }
inline int ceil_to_int(double value) { return clamp_to_int(std::ceil(value)); }

// The height the widget would like, for any width.
inline int natural_height(GtkWidget* widget) {
    int natural = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
    return natural;
}

} // namespace kuv::gtk::detail
