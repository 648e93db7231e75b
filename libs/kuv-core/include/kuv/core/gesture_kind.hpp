// The gesture kinds, as the tree numbers them when a node enables one and
// when the pump asks which node handles the gesture an event carries.
//
//   if (const auto kind = kuv::gesture_kind_of(event)) tree.gesture_target(node, *kind);
#pragma once

#include <kuv/core/event.hpp>

#include <cstdint>
#include <optional>

namespace kuv {

// Any other byte names no gesture.
enum class GestureKind : std::uint8_t {
    Tap = 0,
    LongPress = 1,
    DoubleTap = 2,
    Press = 3,
    Touches = 4,
    Pan = 5,
    Hover = 6,
    Pinch = 7,
    Rotate = 8,
    Scroll = 9,
};

// The gesture of the event kinds that carry one.
std::optional<GestureKind> gesture_kind_of(const Event& event);

} // namespace kuv
