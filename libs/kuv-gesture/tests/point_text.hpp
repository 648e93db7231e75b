// Points written as "x,y", so expectations on positions read at a glance.
#pragma once

#include <kuv/core/event.hpp>

#include <string>

namespace kuv::testing {

inline std::string point(ev::Point at) { return std::to_string(int(at.x)) + "," + std::to_string(int(at.y)); }

}  // namespace kuv::testing
