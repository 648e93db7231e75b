// A day clock that tests move by hand: local time is whatever they set.
#pragma once

#include <ostrel/scene/day_clock.hpp>

#include <fmt/format.h>

#include <chrono>

namespace ostrel::fixtures {

using LocalTime = std::chrono::sys_time<std::chrono::milliseconds>;

// The date's midnight plus the two durations, with no time zone applied: 10 March 2025 with 23h
// and 58min is 23:58 that day.
inline LocalTime local_time(std::chrono::year_month_day date, std::chrono::hours hour,
                            std::chrono::minutes minute = std::chrono::minutes(0)) {
    return LocalTime(std::chrono::sys_days(date)) + hour + minute;
}

class ManualDayClock final : public DayClock {
public:
    explicit ManualDayClock(LocalTime now) : m_now(now) {}

    std::string today() const override {
        // Flooring drops the time of day, so 23:58 on the 10th advanced by 3 minutes gives
        // "2025-03-11".
        const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(m_now)};
        return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                           static_cast<unsigned>(date.day()));
    }

    // Only the stored time moves; nobody is notified, so a reader sees a new date when it next
    // calls today().
    void advance(std::chrono::milliseconds by) { m_now += by; }
    void jump_to(LocalTime now) { m_now = now; }

private:
    LocalTime m_now;
};

} // namespace ostrel::fixtures
