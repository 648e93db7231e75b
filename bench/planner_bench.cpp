// The planner with no items, with 10,000 and with 100,000 (made through the
// store's own transactions): the time from exec to the main window's first
// frame showing the inbox, the rows it lists, and the process's PSS and
// anonymous memory then (with, for a store that holds items, how much above
// the empty store's they are, when that case ran first); the time to the
// first frame that lists every stored item, most of them read after the
// first frame, with the memory then and the longest the main loop was busy
// meanwhile; the time from a letter typed into the search field to the first
// frame whose item list shows the filtered rows; the time from Enter in
// quick capture to the first frame whose list holds the new row (and to the
// one that shows its editor).
// Each under GSK_RENDERER=cairo and under the default renderer. The planner
// runs as `planner_probe`, built beside this benchmark.
// Run under a display: scripts/with-display build/bench/bench/bench_planner
#include "planner_launch.hpp"

#include <ostrel/store/store.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using kuv::bench::Renderer;

std::filesystem::path run_directory() {
    return std::filesystem::temp_directory_path() / ("kuv-planner-bench-" + std::to_string(getpid()));
}

std::filesystem::path find_store_file(const std::filesystem::path& data_home) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_home)) {
        if (entry.path().filename() == ostrel::planner_file_name) return entry.path();
    }
    throw std::runtime_error("the planner made no store under " + data_home.string());
}

// Half the titles hold a "z", so the search letter keeps half the rows.
void add_items(const std::filesystem::path& file, int item_count) {
    kuv::persistence::ContainerOptions options;
    options.path = file;
    auto store = ostrel::open_store(std::move(options));
    if (!store) throw std::runtime_error(store.error().to_string());
    auto driver = store->container->driver();
    // Durable commits would time the disk, not the planner.
    if (!(*driver)->execute_batch("PRAGMA synchronous = OFF;")) throw std::runtime_error("cannot set synchronous");
    for (int n = 0; n < item_count; ++n) {
        const auto kind = n % 10 == 9 ? ostrel::DocumentKind::Note : ostrel::DocumentKind::Task;
        const std::string title = n % 2 == 0 ? fmt::format("Buy zinc plates {}", n) : fmt::format("Call the garage {}", n);
        std::vector<ostrel::FieldEdit> edits{{"title", title}, {"body", "Notes long enough to look like a person's."}};
        if (n % 7 == 0) edits.push_back({"due", fmt::format("2026-12-{:02}", 1 + n % 28)});
        if (n % 5 == 0) edits.push_back({"star", "1"});
        if (auto created = ostrel::create_document(**driver, kind, edits, store->actor); !created)
            throw std::runtime_error(created.error().to_string());
    }
}

// One data home per size for the whole run: the first start makes the
// store, then the items go in while the planner is not running.
const std::filesystem::path& seeded_home(int item_count) {
    static std::map<int, std::filesystem::path> homes;
    if (auto found = homes.find(item_count); found != homes.end()) return found->second;
    auto path = run_directory() / std::to_string(item_count);
    if (!kuv::bench::start_planner(path, Renderer::Cairo)) throw std::runtime_error("the probe reported no frame");
    if (item_count > 0) add_items(find_store_file(path), item_count);
    return homes.emplace(item_count, std::move(path)).first->second;
}

struct RemoveHomesAtExit {
    ~RemoveHomesAtExit() {
        std::error_code ignored;
        std::filesystem::remove_all(run_directory(), ignored);
    }
} remove_homes_at_exit;

// The empty store's memory per renderer (PSS, anonymous), once its case has run.
struct Memory {
    double pss_mib = 0;
    double anon_mib = 0;
};
std::map<Renderer, Memory>& empty_store_memory() {
    static std::map<Renderer, Memory> memory;
    return memory;
}

// Reports the growth over the empty store's, when its case has run.
void count_above_empty(benchmark::State& state, Renderer renderer) {
    const auto empty = empty_store_memory().find(renderer);
    if (empty == empty_store_memory().end()) return;
    state.counters["pss_above_empty_mib"] = state.counters["pss_mib"] - empty->second.pss_mib;
    state.counters["anon_above_empty_mib"] = state.counters["anon_mib"] - empty->second.anon_mib;
}

// Goal: under cairo, 10,000 items no more than 50 ms behind the empty store
// and 300 ms in all; 100,000 items 400 ms.
void BM_StartUpToFirstFrame(benchmark::State& state, Renderer renderer) {
    const int item_count = static_cast<int>(state.range(0));
    kuv::bench::time_start_ups(state, seeded_home(item_count), renderer);
    if (item_count == 0) empty_store_memory()[renderer] = {state.counters["pss_mib"], state.counters["anon_mib"]};
    else count_above_empty(state, renderer);
}

// Exec to the first frame that lists every stored item (all in the inbox);
// the memory then, against the empty store's at its first frame; and
// the longest the main loop was busy meanwhile.
void BM_StartUpToItemsShown(benchmark::State& state, Renderer renderer) {
    const int item_count = static_cast<int>(state.range(0));
    const auto& home = seeded_home(item_count);
    double pss_mib = 0, anon_mib = 0, stall_ms = 0, busy_ms = 0;
    for (auto _ : state) {
        const auto answered = kuv::bench::start_planner(home, renderer, "loaded", item_count);
        if (!answered) kuv::bench::stop_run("the probe reported no frame with items");
        state.SetIterationTime(*answered->loaded_seconds);
        pss_mib = static_cast<double>(answered->loaded_pss_kib) / 1024;
        anon_mib = static_cast<double>(answered->loaded_anonymous_kib) / 1024;
        stall_ms = answered->longest_stall_seconds * 1000;
        busy_ms = answered->longest_busy_seconds * 1000;
    }
    state.counters["pss_mib"] = pss_mib;
    state.counters["anon_mib"] = anon_mib;
    state.counters["longest_stall_ms"] = stall_ms;
    state.counters["longest_busy_ms"] = busy_ms;
    count_above_empty(state, renderer);
}

// Each iteration is a fresh planner, stepped once every item is shown; a
// capture adds one item per iteration.
// `editor` times a capture to the frame with the new item's editor instead
// of the frame with its row.
void BM_Step(benchmark::State& state, Renderer renderer, const std::string& step, bool editor = false) {
    const int item_count = static_cast<int>(state.range(0));
    const auto& home = seeded_home(item_count);
    for (auto _ : state) {
        const auto answered = kuv::bench::start_planner(home, renderer, step, item_count);
        if (!answered || (editor && !answered->editor_seconds))
            kuv::bench::stop_run("the probe reported no result for the step");
        state.SetIterationTime(editor ? *answered->editor_seconds : *answered->step_seconds);
    }
}

void BM_SearchLetterToFrame(benchmark::State& state, Renderer renderer) { BM_Step(state, renderer, "search"); }
void BM_CaptureToRowDrawn(benchmark::State& state, Renderer renderer) { BM_Step(state, renderer, "capture"); }
void BM_CaptureToEditorDrawn(benchmark::State& state, Renderer renderer) {
    BM_Step(state, renderer, "capture", true);
}

// Five fresh starts, reported as their median among the aggregates; the
// empty store's start-ups run first, so the larger stores are read against them.
void timed(benchmark::internal::Benchmark* bench, std::initializer_list<std::int64_t> item_counts) {
    for (const std::int64_t count : item_counts) bench->Arg(count);
    bench->ArgName("items")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
}

void start_ups(benchmark::internal::Benchmark* bench) { timed(bench, {0, 10000, 100000}); }
// A search letter needs rows to narrow, the list rows to show.
void steps(benchmark::internal::Benchmark* bench) { timed(bench, {10000, 100000}); }

BENCHMARK_CAPTURE(BM_StartUpToFirstFrame, cairo, Renderer::Cairo)->Apply(start_ups);
BENCHMARK_CAPTURE(BM_StartUpToFirstFrame, default_renderer, Renderer::Default)->Apply(start_ups);
BENCHMARK_CAPTURE(BM_StartUpToItemsShown, cairo, Renderer::Cairo)->Apply(steps);
BENCHMARK_CAPTURE(BM_StartUpToItemsShown, default_renderer, Renderer::Default)->Apply(steps);
BENCHMARK_CAPTURE(BM_SearchLetterToFrame, cairo, Renderer::Cairo)->Apply(steps);
BENCHMARK_CAPTURE(BM_SearchLetterToFrame, default_renderer, Renderer::Default)->Apply(steps);
BENCHMARK_CAPTURE(BM_CaptureToRowDrawn, cairo, Renderer::Cairo)->Apply(steps);
BENCHMARK_CAPTURE(BM_CaptureToRowDrawn, default_renderer, Renderer::Default)->Apply(steps);
BENCHMARK_CAPTURE(BM_CaptureToEditorDrawn, cairo, Renderer::Cairo)->Apply(steps);
BENCHMARK_CAPTURE(BM_CaptureToEditorDrawn, default_renderer, Renderer::Default)->Apply(steps);

} // namespace
