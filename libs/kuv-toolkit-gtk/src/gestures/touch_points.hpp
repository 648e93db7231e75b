// The pointers that are down on a widget, reported whole at every change:
// each keeps the smallest id free when it came down, the one that changed
// is reported with its phase and every other one as stationary, and ended
// or cancelled pointers leave after the report. A mouse is the one pointer
// without a touch sequence.
#pragma once

#include <kuv/core/event.hpp>

#include <optional>
#include <vector>

namespace kuv::gtk::gestures {

// The phase byte of a pointer that stayed put while another one changed; the
// event's phase list leaves it out, and the byte travels unchanged.
inline constexpr auto stationary = static_cast<ev::TouchPhase>(2);

struct TouchChange {
    // The touch sequence by identity only; null for the mouse.
    const void* sequence = nullptr;
    ev::Point at;
    double pressure = 1.0;
    ev::TouchPhase phase = ev::TouchPhase::Began;
    PointerDevice kind = PointerDevice::Touch;
};

class TouchPoints final {
public:
    // The report of the change; none for a pointer that comes down twice
    // or changes without having come down.
    std::optional<std::vector<ev::TouchPoint>> update(const TouchChange& change);
    // Every pointer cancelled; none when no pointer is down.
    std::optional<std::vector<ev::TouchPoint>> cancel();

private:
    struct Entry {
        const void* sequence = nullptr;
        ev::TouchPoint point;
    };
    std::vector<Entry> m_entries;  // sorted by id
};

// The running angle of a rotation from the angle changes GTK reports,
// without jumps of a whole turn where the angle crosses ±π.
class RotationAngle final {
public:
    void begin() { *this = {}; }
    // The rotation since the gesture began, in radians.
    double changed(double delta);
    double total() const { return m_total; }

private:
    double m_last_delta = 0;
    double m_total = 0;
};

} // namespace kuv::gtk::gestures
