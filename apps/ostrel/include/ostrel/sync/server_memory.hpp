// What the sync passes to one server remember of it from one pass to the
// next, kept by the scene for each server while the planner runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace ostrel {

struct ServerMemory {
    // Passes in a row that met weak entity tags and no strong one.
    std::uint32_t weak_tag_passes = 0;
};

// Passes in a row with weak tags only after which the server is taken to
// lack strong ones: a tag weak for a moment after a write is strong by the
// next pass or the one after.
inline constexpr std::uint32_t weak_passes_tolerated = 3;

// By server URL.
using ServerMemories = std::map<std::string, ServerMemory, std::less<>>;

} // namespace ostrel
