// Starts the planner through `planner_probe` (built beside the benchmarks)
// with its data folders in one directory, and reads back what the probe
// measured.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kuv::bench {

enum class Renderer { Cairo, Default };

struct ProbeAnswer {
    double first_frame_seconds = 0; // from exec to the main window's first frame
    long pss_kib = 0;               // at that frame
    long anonymous_kib = 0;         // the process's own memory then
    long first_frame_rows = 0;      // the item list's rows in that frame
    std::optional<double> step_seconds; // from the key of the step to the frame that shows its result
    std::optional<double> editor_seconds; // after a capture: from the key to the frame with the item's editor
    // Step "loaded": from exec to the first frame that lists every item, the
    // PSS then, and the longest the main loop was busy in between.
    std::optional<double> loaded_seconds;
    long loaded_pss_kib = 0;
    long loaded_anonymous_kib = 0;
    double longest_stall_seconds = 0;
    // The same stall in the main thread's own processor time: what the
    // planner kept busy, without the time a loaded machine ran others.
    double longest_busy_seconds = 0;
};

// `step` is empty (start-up only), "loaded", "search" or "capture"; none when the probe
// could not be started or reported nothing. For "loaded", `loaded_rows` is
// the item list's rows once every item is read (0: any row); a step then
// waits for them too.
std::optional<ProbeAnswer> start_planner(const std::filesystem::path& data_home, Renderer renderer,
                                         const std::string& step = {}, long loaded_rows = 0);

// Ends the whole run with the reason on standard error. Debian's benchmark
// library crashes as it aggregates repetitions whose first one was skipped,
// so a start that reports nothing cannot be skipped on its own.
[[noreturn]] void stop_run(const std::string& reason);

// Times each iteration's start-up to the first frame and reports the PSS
// then as "pss_mib" and the anonymous memory as "anon_mib".
void time_start_ups(benchmark::State& state, const std::filesystem::path& data_home, Renderer renderer);

} // namespace kuv::bench
