// A day clock that tests move by hand: local time is whatever they set, and
// wake-ups run only when the time they were due passes.
#pragma once

#include <ostrel/scene/day_clock.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace ostrel::fixtures {

using LocalTime = std::chrono::sys_time<std::chrono::milliseconds>;

inline LocalTime local_time(std::chrono::year_month_day date, std::chrono::hours hour,
                            std::chrono::minutes minute = std::chrono::minutes(0)) {
    return LocalTime(std::chrono::sys_days(date)) + hour + minute;
}

class ManualDayClock final : public DayClock {
public:
    explicit ManualDayClock(LocalTime now) : m_now(now) {}

    std::string today() const override {
        const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(m_now)};
        return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                           static_cast<unsigned>(date.day()));
    }

    std::chrono::milliseconds until_next_day() const override {
        return std::chrono::floor<std::chrono::days>(m_now) + std::chrono::days(1) - m_now;
    }

    void wake_after(std::chrono::milliseconds delay, kuv::OnceFn<void()> work) override {
        m_waiting.push_back({m_now + delay, std::move(work)});
    }

    // Moves the time forward, running every wake-up that falls due, earliest first.
    void advance(std::chrono::milliseconds by) {
        const LocalTime end = m_now + by;
        for (;;) {
            auto next = std::ranges::min_element(m_waiting, {}, &Waiting::due);
            if (next == m_waiting.end() || next->due > end) break;
            m_now = std::max(m_now, next->due);
            kuv::OnceFn<void()> work = std::move(next->work);
            m_waiting.erase(next);
            std::move(work)();
        }
        m_now = end;
    }

    // Sets the time without running anything, as a machine waking from sleep
    // or a clock being set finds it.
    void jump_to(LocalTime now) { m_now = now; }

    std::size_t waiting() const { return m_waiting.size(); }

private:
    struct Waiting {
        LocalTime due;
        kuv::OnceFn<void()> work;
    };

    LocalTime m_now;
    std::vector<Waiting> m_waiting;
};

} // namespace ostrel::fixtures
