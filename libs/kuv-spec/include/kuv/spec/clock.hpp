// A monotonic clock shared by everything that times input and animation.
#pragma once

namespace kuv {

// Seconds since the first call in the process (whichever thread made it).
double monotonic_seconds();

} // namespace kuv
