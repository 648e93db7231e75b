// The one line written when the application exits: name, version, uptime and
// resident memory, extended by the memory profile when one was asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kuv {

// Resident bytes from "/proc/self/statm"; none when it cannot be read.
std::optional<std::uint64_t> resident_memory();

// Whole seconds as hours (at least two digits, uncapped), minutes and seconds.
std::string format_uptime(std::uint64_t seconds);

// The text of the report, reading the launch record, the environment and the
// memory now.
std::string exit_report();

namespace memory_profile {

// Samples resident memory once a second on a detached thread, from now on;
// only when KUV_MEMORY_PROFILE is exactly "1".
void start();
// Records the end reading, stops the sampler and describes the samples;
// none when the profiler never started.
std::optional<std::string> report(std::optional<std::uint64_t> end);

} // namespace memory_profile
} // namespace kuv
