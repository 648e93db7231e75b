// Value types that step records share: points, the two enumerations of step
// fields and catalog message arguments.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace kuv::script {

// A point or vector of a step: [x, y], pixels in the space of the step's
// element (a translation for "by", pixels per second for "velocity").
struct StepPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const StepPoint&, const StepPoint&) = default;
};

// When a conformance run takes screenshots.
enum class ShotPolicy : std::uint8_t { never = 0, on_failure = 1, always = 2 };

// How modal dialogs are treated while the program is driven.
enum class DialogMode : std::uint8_t { native = 0, scripted = 1 };

// Named arguments of a catalog message ("args"), members in key order.
using Arguments = std::map<std::string, nlohmann::json>;

} // namespace kuv::script
