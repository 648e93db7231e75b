/*
 * Launches the probe program as a child process, collects what it writes to a pipe and turns that
 * text into times and memory figures. The child learns its renderer, data folders, step and answer
 * descriptor from its environment alone, so that is built first and the process is spawned with
 * it. The parent then reads until the pipe closes, reaps the child and parses the lines. The
 * benchmark loop at the end repeats such starts and feeds the results to the benchmark state as
 * manual times and counters.
 */
#include "planner_launch.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kuv::bench {

namespace {

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// This process's environment with the renderer and data folders replaced
// and the probe's answer descriptor added.
std::vector<std::string> probe_environment(const std::filesystem::path& data_home, Renderer renderer,
                                           const std::string& step, long loaded_rows, int answer_fd) {
    std::vector<std::string> settings;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view setting(*entry);
        // An inherited GSK_RENDERER would override the default renderer case, and inherited XDG_
        // folders would lead the planner to the user's own data.
        if (!setting.starts_with("GSK_RENDERER=") && !setting.starts_with("XDG_") && !setting.starts_with("KUV_PROBE_"))
            settings.emplace_back(setting);
    }
    if (renderer == Renderer::Cairo) settings.emplace_back("GSK_RENDERER=cairo");
    // Each folder is named after its variable, so the data folder is data_home/XDG_DATA_HOME.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        settings.push_back(std::string(name) + "=" + (data_home / name).string());
    settings.push_back("KUV_PROBE_FD=" + std::to_string(answer_fd));
    if (!step.empty()) settings.push_back("KUV_PROBE_STEP=" + step);
    // With 0 the variable stays unset, and the probe falls back to its own row threshold.
    if (loaded_rows > 0) settings.push_back("KUV_PROBE_ROWS=" + std::to_string(loaded_rows));
    // The filter above dropped this one too, so it is passed on by hand.
    if (const char* turns = std::getenv("KUV_PROBE_TURNS")) settings.push_back(std::string("KUV_PROBE_TURNS=") + turns);
    return settings;
}

std::string read_all(int fd) {
    std::string text;
    char buffer[256];
    // Stops at end of file or on a read error, keeping what has arrived.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

} // namespace

std::optional<ProbeAnswer> start_planner(const std::filesystem::path& data_home, Renderer renderer,
                                         const std::string& step, long loaded_rows) {
    // Resolved from the running executable, so the working directory does not matter.
    const std::filesystem::path probe = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "planner_probe";
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return std::nullopt;
    std::vector<std::string> settings = probe_environment(data_home, renderer, step, loaded_rows, pipe_ends[1]);
    std::vector<char*> envp;
    // These pointers refer into the strings of `settings`, which must stay unchanged until the
    // spawn.
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::string program = probe.string();
    char* argv[] = {program.data(), nullptr};

    // Taken before the spawn, so creating the process counts towards the start-up time.
    const long long exec_ns = monotonic_ns();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data());
    // The parent's copy of the write end must go, or the read below would never see end of file.
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        return std::nullopt;
    }
    const std::string answer = read_all(pipe_ends[0]);
    close(pipe_ends[0]);
    // The long turns the probe traced when asked to, written where the
    // benchmark's own messages go.
    if (std::getenv("KUV_PROBE_TURNS"))
        for (std::size_t at = answer.find("turn "); at != std::string::npos; at = answer.find("turn ", at + 1))
            std::fprintf(stderr, "%s\n", answer.substr(at, answer.find('\n', at) - at).c_str());
    int status = 0;
    // Waiting only after the pipe is drained keeps a probe with a long answer from blocking on a
    // full pipe.
    waitpid(child, &status, 0);

    long long frame_ns = 0, step_ns = 0;
    long pss = 0, anonymous = 0;
    long first_rows = 0;
    if (std::sscanf(answer.c_str(), "first %lld %ld %ld %ld", &frame_ns, &pss, &anonymous, &first_rows) != 4) return std::nullopt;
    // Both processes read CLOCK_MONOTONIC, so their readings can be subtracted.
    ProbeAnswer result{.first_frame_seconds = static_cast<double>(frame_ns - exec_ns) / 1e9,
                       .pss_kib = pss,
                       .anonymous_kib = anonymous,
                       .first_frame_rows = first_rows};
    if (const auto at = answer.find("step "); at != std::string::npos) {
        // Already a duration counted from the key press, so `exec_ns` is not subtracted: 16000000
        // becomes 0.016 s.
        if (std::sscanf(answer.c_str() + at, "step %lld", &step_ns) == 1) result.step_seconds = static_cast<double>(step_ns) / 1e9;
    }
    if (const auto at = answer.find("editor "); at != std::string::npos) {
        long long editor_ns = 0;
        if (std::sscanf(answer.c_str() + at, "editor %lld", &editor_ns) == 1)
            result.editor_seconds = static_cast<double>(editor_ns) / 1e9;
    }
    if (const auto at = answer.find("loaded "); at != std::string::npos) {
        long long loaded_ns = 0, stall_ns = 0, busy_ns = 0;
        if (std::sscanf(answer.c_str() + at, "loaded %lld %ld %lld %ld %lld", &loaded_ns, &result.loaded_pss_kib,
                        &stall_ns, &result.loaded_anonymous_kib, &busy_ns) == 5) {
            result.loaded_seconds = static_cast<double>(loaded_ns - exec_ns) / 1e9;
            result.longest_stall_seconds = static_cast<double>(stall_ns) / 1e9;
            result.longest_busy_seconds = static_cast<double>(busy_ns) / 1e9;
        }
    }
    // A missing editor time is let through here; callers that need it check for it.
    if (step == "loaded" ? !result.loaded_seconds : !step.empty() && !result.step_seconds) return std::nullopt;
    return result;
}

void stop_run(const std::string& reason) {
    std::fprintf(stderr, "bench: %s\n", reason.c_str());
    // A normal exit still runs static destructors, which the planner benchmark uses to delete its
    // data homes.
    std::exit(1);
}

void time_start_ups(benchmark::State& state, const std::filesystem::path& data_home, Renderer renderer) {
    double pss_total = 0, anonymous_total = 0, rows = 0;
    for (auto _ : state) {
        const auto started = start_planner(data_home, renderer);
        if (!started) stop_run("the probe reported no frame");
        state.SetIterationTime(started->first_frame_seconds);
        pss_total += static_cast<double>(started->pss_kib) / 1024;
        anonymous_total += static_cast<double>(started->anonymous_kib) / 1024;
        rows = static_cast<double>(started->first_frame_rows);
    }
    state.counters["first_frame_rows"] = rows;
    // Holds the sum until the library divides it by the iterations; code reading the counter
    // straight after this call gets the average only with one iteration.
    state.counters["pss_mib"] = benchmark::Counter(pss_total, benchmark::Counter::kAvgIterations);
    state.counters["anon_mib"] = benchmark::Counter(anonymous_total, benchmark::Counter::kAvgIterations);
}

} // namespace kuv::bench
