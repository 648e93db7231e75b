/*
 * Maps an event's kind to the gesture kind it belongs to, or to nothing when it is no gesture.
 * Names carry over unchanged except that Pointer becomes Touches.
 */
#include <kuv/core/gesture_kind.hpp>

namespace kuv {

std::optional<GestureKind> gesture_kind_of(const Event& event) {
    switch (event.kind()) {
    case EventKind::Tap: return GestureKind::Tap;
    case EventKind::LongPress: return GestureKind::LongPress;
    case EventKind::DoubleTap: return GestureKind::DoubleTap;
    case EventKind::Press: return GestureKind::Press;
    case EventKind::Pointer: return GestureKind::Touches;
    case EventKind::Pan: return GestureKind::Pan;
    case EventKind::Pinch: return GestureKind::Pinch;
    case EventKind::Rotate: return GestureKind::Rotate;
    case EventKind::Scroll: return GestureKind::Scroll;
    case EventKind::Hover: return GestureKind::Hover;
    // A new event kind ends up here without a compiler warning, so a new gesture needs its own
    // case.
    default: return std::nullopt;
    }
}

} // namespace kuv
