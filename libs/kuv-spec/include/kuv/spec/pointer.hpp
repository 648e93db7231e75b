// The pressure of a pointer event as every consumer reads it.
#pragma once

namespace kuv {

// Limits a reported pressure to 0.0..1.0. Devices that report none give 1.0.
double limit_pressure(double pressure);

} // namespace kuv
