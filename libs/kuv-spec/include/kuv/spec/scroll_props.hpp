// What a scroll node ("kuv.scroll") is created and updated with: the render
// contract between the Scroll piece and the renderers that draw it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace kuv {

enum class ScrollAxis : std::uint8_t { Vertical = 0, Horizontal = 1 };
using ValueRange = std::pair<double, double>;  // minimum, maximum

// The props record of a "kuv.scroll" node. The passed-through bytes and the
// extra number are for renderers that want them.
struct ScrollProps {
    std::optional<ValueRange> value_range;
    std::optional<double> extra;
    ScrollAxis axis = ScrollAxis::Vertical;
    bool indicators_hidden = false;
    std::uint8_t first_byte = 0;
    bool report_offsets = false;
    bool report_phases = false;
    std::uint8_t second_byte = 2;
    bool keyboard_dismissal = false;
    // The renderer delivers `ev::ScrollValue`, the viewport's offset along
    // its axis, and takes `ScrollValueUpdate`s.
    bool report_value = false;
    friend bool operator==(const ScrollProps&, const ScrollProps&) = default;
};

// A scroll value (the offset along the axis) the application set;
// `reported` when the viewport itself reported it last.
struct ScrollValueUpdate {
    double value = 0;
    bool reported = false;
    friend bool operator==(const ScrollValueUpdate&, const ScrollValueUpdate&) = default;
};

} // namespace kuv
