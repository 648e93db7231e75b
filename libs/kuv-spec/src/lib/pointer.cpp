/*
 * Holds a pressure within 0.0 to 1.0, both ends included.
 */
#include <kuv/spec/pointer.hpp>

#include <algorithm>

namespace kuv {

double limit_pressure(double pressure) { return std::clamp(pressure, 0.0, 1.0); }

} // namespace kuv
