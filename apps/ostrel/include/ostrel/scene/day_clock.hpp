// The local date the scene judges My Day and due dates against, and the
// wake-up that notices when it changes while the program runs.
//
// The scene asks the clock for today's date, then for a wake-up at the next
// local midnight; each wake-up reads the date again. Tests hand the scene a
// clock of their own that they move by hand.
#pragma once

#include <kuv/base/once_fn.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace ostrel {

class DayClock {
public:
    virtual ~DayClock() = default;

    // Today's local date as YYYY-MM-DD.
    [[nodiscard]] virtual std::string today() const = 0;
    // The time left until the next local midnight; always above zero.
    [[nodiscard]] virtual std::chrono::milliseconds until_next_day() const = 0;
    // Runs `work` once, on this thread, after `delay`.
    virtual void wake_after(std::chrono::milliseconds delay, kuv::OnceFn<void()> work) = 0;
};

// The process's local time zone, with wake-ups through the main loop's
// delayed poster. Before a poster is installed (no main loop runs) it
// schedules nothing, and the date stays as it was read.
[[nodiscard]] std::shared_ptr<DayClock> system_day_clock();

} // namespace ostrel
