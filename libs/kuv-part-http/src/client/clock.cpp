/*
 * Supplies monotonic time counted from a base instant, and one-shot timers through the async timer
 * module.
 */
#include <kuv/part-http/clock.hpp>

#include <kuv/async/timers.hpp>

namespace kuv::http {

std::chrono::nanoseconds since_base_instant() {
    // The base is fixed by the first call, not at program start, so that call returns about zero
    // and only differences between results mean something.
    static const auto base = std::chrono::steady_clock::now();
    return std::max(std::chrono::nanoseconds::zero(), std::chrono::steady_clock::now() - base);
}

void SystemClock::schedule(std::chrono::nanoseconds delay, OnceFn<void()> callback) {
    timers::register_timer(delay, std::move(callback));
}

}  // namespace kuv::http
