// The local date the scene judges My Day and due dates against.
//
// The scene reads it when it loads and again at each tick of the periodic
// sync task (`read_date_again`), which writes `today` only when the date
// changed. Tests hand the scene a clock of their own that they set by hand.
#pragma once

#include <memory>
#include <string>

namespace ostrel {

class DayClock {
public:
    virtual ~DayClock() = default;

    // Today's local date as YYYY-MM-DD.
    [[nodiscard]] virtual std::string today() const = 0;
};

// The process's local date.
[[nodiscard]] std::shared_ptr<DayClock> system_day_clock();

} // namespace ostrel
