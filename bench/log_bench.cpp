// A record below the threshold must cost a comparison, not a formatting.
#include <kuv/base/log.hpp>

#include <benchmark/benchmark.h>

// Compares a debug record, which the Info threshold drops, with an info record that passes it and
// is captured.
static void BM_FilteredRecord(benchmark::State& state) {
    kuv::log::set_threshold(kuv::log::Level::Info);
    std::string argument(64, 'x');
    for (auto _ : state) kuv::log::debug("bench", "{} {}", argument, 42);
}
BENCHMARK(BM_FilteredRecord);

static void BM_CapturedRecord(benchmark::State& state) {
    kuv::log::set_threshold(kuv::log::Level::Info);
    std::string argument(64, 'x');
    for (auto _ : state) {
        // Created and destroyed on every pass, so its own cost is part of the figure.
        kuv::log::Capture capture;
        kuv::log::info("bench", "{} {}", argument, 42);
    }
}
BENCHMARK(BM_CapturedRecord);
