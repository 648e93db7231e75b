// Resident memory sampled once a second for the exit report, when the
// program runs with KUV_MEMORY_PROFILE=1. The statistics are one
// process-wide record behind one lock, held for one sample at a time; the
// sampler is the one thread the framework starts (unnamed, detached, one per
// process), and it meets the main thread only under that lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace kuv::memory_profile {

// A 128-bit byte count: the sum never wraps.
struct ByteSum {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    void add(std::uint64_t bytes);
    friend bool operator==(const ByteSum&, const ByteSum&) = default;
};

struct MemoryStats {
    std::optional<std::uint64_t> min;
    std::optional<std::uint64_t> max;
    std::optional<std::uint64_t> last;  // none when the latest sample was unreadable
    ByteSum sum;
    std::uint64_t count = 0;
    bool stopped = false;
};

// Creates fresh statistics (the start step does, before starting the sampler).
void init();
// Marks the statistics stopped; the loop ends at its next wake-up.
void stop();
std::optional<MemoryStats> stats();

// Folds one sample into the statistics; false once they are stopped or absent.
bool take_sample(const std::function<std::optional<std::uint64_t>()>& sample);

// The sampler thread's body: sleeps a second, samples resident memory, until stopped.
void sample_loop();
void sample_loop(const std::function<std::optional<std::uint64_t>()>& sample, std::chrono::milliseconds period);

} // namespace kuv::memory_profile
