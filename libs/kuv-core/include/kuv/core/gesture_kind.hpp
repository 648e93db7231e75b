// Which gesture an event carries, for the pump to ask which node handles it:
//
//   if (const auto kind = kuv::gesture_kind_of(event)) tree.gesture_target(node, *kind);
#pragma once

#include <kuv/core/event.hpp>

#include <optional>

namespace kuv {

// The gesture of the event kinds that carry one.
std::optional<GestureKind> gesture_kind_of(const Event& event);

} // namespace kuv
