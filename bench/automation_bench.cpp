// The automation port against the running planner: the round trip of one
// assert_text step from a loopback driver (per step, over 1,000 steps) and
// of one screenshot step with its picture.
// Run under a display: scripts/with-display build/bench/bench/bench_automation
#include "support/program_process.hpp"

#include <kuv/script/testing/driver.hpp>
#include <kuv/testing/loopback_port.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

using kuv::script::Json;

constexpr const char* kToken = "bench-token";

// One planner for the whole run, with a captured task shown in its editor.
struct RunningPlanner {
    kuv::dbus::testing::TestBus bus;
    kuv::testing::TempDir home;
    kuv::testing::ReservedLoopbackPort reserved;
    int port = reserved.port();
    ostrel::testing::Program program{bus, home.path(),
                                     {"KUVSCRIPT_PORT=" + std::to_string(port), std::string("KUVSCRIPT_TOKEN=") + kToken}};
    kuv::script::testing::ScriptDriver driver{port};

    RunningPlanner() {
        ask({{"op", "wait_for"}, {"id", "quick_capture"}, {"timeout_secs", 60}});
        ask({{"op", "input"}, {"id", "quick_capture"}, {"text", "Benchmark"}});
        ask({{"op", "submit"}, {"id", "quick_capture"}});
        ask({{"op", "wait_idle"}});
    }
    ~RunningPlanner() {
        program.quit(bus);
        program.finish();
    }

    Json ask(const Json& step) {
        Json answer = driver.ask(step, kToken);
        if (answer["ok"] != true) throw std::runtime_error(step.dump() + " answered " + answer.dump());
        return answer;
    }
};

RunningPlanner& planner() {
    static RunningPlanner running;
    return running;
}

void BM_AssertTextRoundTrip(benchmark::State& state) {
    RunningPlanner& running = planner();
    const Json step{{"op", "assert_text"}, {"id", "quick_capture"}, {"text", ""}};
    for (auto _ : state) benchmark::DoNotOptimize(running.ask(step));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AssertTextRoundTrip)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ScreenshotRoundTrip(benchmark::State& state) {
    RunningPlanner& running = planner();
    const Json step{{"op", "screenshot"}, {"name", "bench"}};
    std::size_t bytes = 0;
    for (auto _ : state) bytes = running.ask(step)["png_base64"].get<std::string>().size();
    state.counters["base64_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScreenshotRoundTrip)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
