// The colour scheme asked of the toolkit, and stored as the appearance
// preference: light, dark, or whatever the desktop prefers.
#pragma once

#include <cstdint>

namespace kuv {

enum class ColorScheme : std::uint8_t { Light = 0, Dark = 1, FollowSystem = 2 };

} // namespace kuv
