// The precondition of a value range given by the code that declares a
// slider or a scroll view: its bounds in order and both numbers.
#pragma once

#include <kuv/base/panic.hpp>
#include <kuv/spec/display_list.hpp>

#include <cmath>
#include <string>

namespace kuv::detail {

inline void require_ordered_bounds(double min, double max) {
    if (!std::isnan(min) && !std::isnan(max) && min <= max) return;
    throw Panic("min > max, or either was NaN. min = " + canvas::plain_number_text(min) +
                ", max = " + canvas::plain_number_text(max));
}

} // namespace kuv::detail
