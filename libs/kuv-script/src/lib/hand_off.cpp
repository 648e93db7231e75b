/*
 * Carries a step from the calling thread to the main thread and brings its answer back.
 * run_on_main draws one request number and repeats attempt, which posts a copy of the step and
 * waits on a future, until the answer is a success, a final failure or too late. Two limits apply:
 * the step's time-out bounds the retries, and the main-thread wait bounds each single attempt.
 * Since the caller blocks while the main thread works, it must be called from another thread.
 */
#include "settings.hpp"

#include <kuv/script/engine.hpp>

#include <kuv/base/env.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/reactive/poster.hpp>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace kuv::script {
namespace {

using Seconds = std::chrono::duration<double>;

constexpr double default_step_seconds = 5;
constexpr double default_main_seconds = 30;

// Atomic, so steps handed off from different threads get different numbers; after the largest
// value it wraps to 0.
std::atomic<std::uint32_t> request_counter{1};

// The step's own time-out: "timeout_secs" of the steps that carry one.
double step_seconds(const Step& step) {
    // Records without the field give none and, like an unusable value, end up with the 5-second
    // default.
    const auto timeout = std::visit(
        [](const auto& record) -> std::optional<double> {
            if constexpr (requires { record.timeout_secs; }) return record.timeout_secs;
            else return std::nullopt;
        },
        step.record());
    return detail::usable_seconds(timeout).value_or(default_step_seconds);
}

double main_thread_seconds() {
    const auto text = env::get_text("KUV_SCRIPT_MAIN_TIMEOUT_SECS");
    if (!text) return default_main_seconds;
    return detail::usable_seconds(detail::parse_seconds(*text)).value_or(default_main_seconds);
}

// One attempt on the main thread; none when the main thread did not answer
// within the wait (the step then never runs: it is marked abandoned).
std::optional<Response> attempt(const Step& step, std::uint32_t request, Seconds wait) {
    // Answered here because nothing would run a posted closure yet, and the caller would sit out
    // the full wait.
    if (!main_poster_installed())
        return Response::error("the app is still starting (its UI thread is not running yet)", true);
    std::promise<Response> slot;
    auto answer = slot.get_future();
    // Shared ownership, because a closure still queued outlives this call once the wait has run
    // out.
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    post_to_main([slot = std::move(slot), step, request, abandoned]() mutable {
        // Tested once, at the start: it stops a closure that is still queued, not one that has
        // begun.
        if (abandoned->load()) return;
        if (!tree_installed()) return slot.set_value(Response::error("the app is still starting", true));
        slot.set_value(run_step(std::move(step), request));
    });
    // A closure dropped without running breaks the promise: no answer either.
    if (answer.wait_for(wait) == std::future_status::ready) {
        try {
            return answer.get();
        } catch (const std::future_error&) {
        }
    }
    abandoned->store(true);
    return std::nullopt;
}

}  // namespace

std::uint32_t next_request_number() { return request_counter.fetch_add(1); }

Response run_on_main(Step step) {
    const std::uint32_t request = next_request_number();
    const double step_limit = step_seconds(step);
    // The longer limit wins: a 5-second step still gives a slow main thread 30 seconds, and a
    // 60-second step waits 60.
    const Seconds wait(std::max(step_limit, main_thread_seconds()));
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(step_limit));
    for (;;) {
        auto answer = attempt(step, request, wait);
        // A stall ends the step whatever time it has left, and the flag lets the caller tell it
        // from an ordinary failure.
        if (!answer) {
            Response stalled = Response::error(
                fmt::format("main thread did not respond within {:.0f}s — raise KUV_SCRIPT_MAIN_TIMEOUT_SECS if this "
                            "machine is just slow",
                            wait.count()),
                false);
            stalled.main_thread_stalled = true;
            return stalled;
        }
        // The clock is read after an attempt, so even a tiny time-out gets one try. The last
        // failure is what the caller receives, which says what was still missing.
        if (answer->ok || !answer->retryable || std::chrono::steady_clock::now() > deadline) return std::move(*answer);
        // Sleeps on the caller's thread, leaving the main thread free to run effects and paint in
        // between.
        std::this_thread::sleep_for(answer->fast_retry ? std::chrono::milliseconds(16)
                                                       : std::chrono::milliseconds(100));
    }
}

}  // namespace kuv::script
