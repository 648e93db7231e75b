/*
 * Keeps one process-wide record of memory samples behind a lock, and a loop that adds to it every
 * second. Samples are accepted only between init and stop; outside that span take_sample returns
 * false, which also ends the loop.
 */
#include <kuv/core/memory_profile.hpp>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <thread>

namespace kuv::memory_profile {

namespace {

struct Shared {
    std::mutex lock;
    std::optional<MemoryStats> stats;
};

// Never freed: the detached sampler may wake after exit began.
Shared& shared() {
    static auto* record = new Shared();
    return *record;
}

} // namespace

void ByteSum::add(std::uint64_t bytes) {
    const std::uint64_t before = low;
    low += bytes;
    // An unsigned sum that wrapped is smaller than before, so the carry goes to high, where each
    // unit is worth 2^64.
    if (low < before) ++high;
}

void init() {
    std::scoped_lock guard(shared().lock);
    shared().stats = MemoryStats{};
}

void stop() {
    std::scoped_lock guard(shared().lock);
    if (shared().stats) shared().stats->stopped = true;
}

std::optional<MemoryStats> stats() {
    std::scoped_lock guard(shared().lock);
    return shared().stats;
}

std::optional<std::uint64_t> resident_memory() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    // The first number is read only to reach the second, which counts resident pages.
    if (!(statm >> size >> resident)) return std::nullopt;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return std::nullopt;
    return resident * static_cast<std::uint64_t>(page);
}

bool take_sample(const std::function<std::optional<std::uint64_t>()>& sample) {
    std::scoped_lock guard(shared().lock);
    auto& stats = shared().stats;
    if (!stats || stats->stopped) return false;
    // Runs under the lock, so the callback must not call back into functions that take it.
    stats->last = sample();
    if (const auto bytes = stats->last) {
        ++stats->count;
        stats->sum.add(*bytes);
        stats->min = std::min(stats->min.value_or(*bytes), *bytes);
        stats->max = std::max(stats->max.value_or(*bytes), *bytes);
    }
    return true;
}

void sample_loop(const std::function<std::optional<std::uint64_t>()>& sample, std::chrono::milliseconds period) {
    // Sleeps before sampling, so a stop is noticed up to one period late.
    do {
        std::this_thread::sleep_for(period);
    } while (take_sample(sample));
}

void sample_loop() { sample_loop(&resident_memory, std::chrono::seconds(1)); }

} // namespace kuv::memory_profile
