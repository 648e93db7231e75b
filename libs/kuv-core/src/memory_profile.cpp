#include <kuv/base/env.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/core/exit_report.hpp>

#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace kuv::memory_profile {
namespace {

__extension__ using Sum = unsigned __int128;

struct Samples {
    std::optional<std::uint64_t> min, max, last;
    Sum sum = 0;
    std::uint64_t count = 0;
    bool finished = false;

    void add(std::optional<std::uint64_t> sample) {
        last = sample;
        if (!sample) return;
        ++count;
        sum += *sample;
        if (!min || *sample < *min) min = sample;
        if (!max || *sample > *max) max = sample;
    }
};

struct Stats {
    std::mutex mutex;
    std::optional<Samples> running;
};

// Never destroyed: the detached sampler may wake while the process exits.
Stats& stats() {
    static Stats* value = new Stats();
    return *value;
}

void sample_every_second() {
    auto& state = stats();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto sample = resident_memory();
        std::lock_guard lock(state.mutex);
        if (!state.running || state.running->finished) return;
        state.running->add(sample);
    }
}

std::string megabytes(std::optional<double> bytes) {
    return bytes ? fmt::format("{:.2f}", *bytes / 1'000'000.0) : "unknown";
}

std::optional<double> as_double(std::optional<std::uint64_t> value) {
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
}

} // namespace

void start() {
    if (env::get("KUV_MEMORY_PROFILE") != "1") return;
    auto& state = stats();
    std::lock_guard lock(state.mutex);
    if (state.running) return;
    Samples first;
    first.add(resident_memory());
    state.running = first;
    try {
        std::thread(sample_every_second).detach();
    } catch (const std::system_error&) {
        throw Panic("failed to spawn thread");
    }
}

std::optional<std::string> report(std::optional<std::uint64_t> end) {
    auto& state = stats();
    std::lock_guard lock(state.mutex);
    if (!state.running) return std::nullopt;
    auto& samples = *state.running;
    if (!samples.finished) {
        samples.add(end);
        samples.finished = true;
    }
    const auto average = samples.count == 0 ? std::nullopt
                                            : std::optional<double>(static_cast<double>(samples.sum) /
                                                                    static_cast<double>(samples.count));
    return fmt::format("Memory profile: min {} MB, max {} MB, avg {} MB, end {} MB ({} samples; 1s interval)",
                       megabytes(as_double(samples.min)), megabytes(as_double(samples.max)), megabytes(average),
                       megabytes(as_double(samples.last)), samples.count);
}

} // namespace kuv::memory_profile
