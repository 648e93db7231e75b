/*
 * Samples resident memory when an environment variable is set to 1, and summarizes the samples for
 * the exit report. start takes one sample at once and leaves a detached thread to add one each
 * second until the record is stopped. report adds the caller's end figure, stops the record and
 * formats the results. The thread and its callers share one locked record that is never freed.
 */
#include <kuv/base/env.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/core/exit_report.hpp>
#include <kuv/core/memory_profile.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <system_error>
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
    // With low at its maximum, adding 2 leaves low at 1, below its old value, and raises high by
    // one.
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

bool take_sample(const std::function<std::optional<std::uint64_t>()>& sample) {
    std::scoped_lock guard(shared().lock);
    auto& stats = shared().stats;
    if (!stats || stats->stopped) return false;
    // A failed reading empties last but leaves count, sum and bounds alone, so the average covers
    // successful readings only.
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
    do {
        std::this_thread::sleep_for(period);
    } while (take_sample(sample));
}

void sample_loop() { sample_loop(&kuv::resident_memory, std::chrono::seconds(1)); }

namespace {

std::string megabytes(std::optional<double> bytes) {
    // Divides by a million, not by 2^20: 12345678 bytes print as 12.35.
    return bytes ? fmt::format("{:.2f}", *bytes / 1'000'000.0) : "unknown";
}

std::optional<double> as_double(std::optional<std::uint64_t> value) {
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
}

} // namespace

void start() {
    if (env::get("KUV_MEMORY_PROFILE") != "1") return;
    // An existing record, even a stopped one, keeps a repeated call from clearing the figures and
    // adding a thread.
    if (stats()) return;
    init();
    // Without this, a run shorter than a second would have no sample from its start.
    take_sample(&kuv::resident_memory);
    try {
        std::thread([] { sample_loop(); }).detach();
    } catch (const std::system_error&) {
        throw Panic("failed to spawn thread");
    }
}

std::optional<std::string> report(std::optional<std::uint64_t> end) {
    if (auto running = stats(); !running) {
        return std::nullopt;
    } else if (!running->stopped) {
        // Must come before stop, because a stopped record takes no more samples. On a repeated
        // call the record is already stopped, so the new end figure is ignored.
        take_sample([end] { return end; });
        stop();
    }
    const MemoryStats samples = *stats();
    // Joins both halves as high times 2^64 plus low; the conversion to double may round, which two
    // decimals of a megabyte average can bear.
    const double sum = std::ldexp(static_cast<double>(samples.sum.high), 64) + static_cast<double>(samples.sum.low);
    const auto average = samples.count == 0 ? std::nullopt
                                            : std::optional<double>(sum / static_cast<double>(samples.count));
    return fmt::format("Memory profile: min {} MB, max {} MB, avg {} MB, end {} MB ({} samples; 1s interval)",
                       megabytes(as_double(samples.min)), megabytes(as_double(samples.max)), megabytes(average),
                       megabytes(as_double(samples.last)), samples.count);
}

} // namespace kuv::memory_profile
