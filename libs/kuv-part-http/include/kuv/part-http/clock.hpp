// The HTTP layer's time source: monotonic time since a process-wide origin,
// and one-shot scheduling.
//
// Durations of the HTTP layer are nanoseconds. Sums of durations saturate and
// a negative delay counts as zero, so a time-out built from outside numbers
// never wraps into the past.
#pragma once

#include <kuv/base/once_fn.hpp>

#include <chrono>

namespace kuv::http {

// Monotonic time since the process-wide base instant, fixed on first use.
std::chrono::nanoseconds since_base_instant();

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::nanoseconds now() = 0;
    // Runs `callback` once after `delay`, on the clock's own thread.
    virtual void schedule(std::chrono::nanoseconds delay, OnceFn<void()> callback) = 0;
};

// Time since the base instant; scheduling on the "kuv-timers" thread.
class SystemClock final : public Clock {
public:
    std::chrono::nanoseconds now() override { return since_base_instant(); }
    void schedule(std::chrono::nanoseconds delay, OnceFn<void()> callback) override;
};

}  // namespace kuv::http
