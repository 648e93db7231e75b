// A displayable text: owned, or produced by a shared closure (read tracked
// by effects, so a localised text follows the active locale).
#pragma once

#include <kuv/pieces/sources.hpp>

#include <string>

namespace kuv {

using Text = Reactive<std::string>;

} // namespace kuv
