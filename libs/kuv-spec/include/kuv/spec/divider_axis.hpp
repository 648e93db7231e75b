// The props of a divider node ("kuv.divider").
#pragma once

#include <cstdint>

namespace kuv {

// Also the props of a "kuv.divider" node; the renderer takes it as its
// separator's orientation.
enum class DividerAxis : std::uint8_t { Horizontal = 0, Vertical = 1 };

} // namespace kuv
