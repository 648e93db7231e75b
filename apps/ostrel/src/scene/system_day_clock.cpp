#include <ostrel/scene/day_clock.hpp>

#include <kuv/reactive/poster.hpp>
#include <kuv/reactive/timer.hpp>
#include <kuv/spec/calendar.hpp>

#include <algorithm>
#include <ctime>

namespace ostrel {

namespace {

using namespace std::chrono;

class SystemDayClock final : public DayClock {
public:
    std::string today() const override { return kuv::CalendarDate::today().to_string(); }

    milliseconds until_next_day() const override {
        const auto now = system_clock::now();
        const std::time_t seconds = system_clock::to_time_t(time_point_cast<std::chrono::seconds>(now));
        std::tm local{};
        if (!localtime_r(&seconds, &local)) return minutes(1);
        local.tm_mday += 1;
        local.tm_hour = local.tm_min = local.tm_sec = 0;
        local.tm_isdst = -1; // the next day may have another offset
        const std::time_t midnight = std::mktime(&local);
        if (midnight == -1) return minutes(1);
        return std::max(duration_cast<milliseconds>(system_clock::from_time_t(midnight) - now), milliseconds(1));
    }

    void wake_after(milliseconds delay, kuv::OnceFn<void()> work) override {
        if (!kuv::delayed_poster_installed()) return;
        const auto clamped = std::clamp<milliseconds::rep>(delay.count(), 0, 0xFFFF'FFFF);
        kuv::run_after(static_cast<std::uint32_t>(clamped), std::move(work));
    }
};

} // namespace

std::shared_ptr<DayClock> system_day_clock() {
    static const auto clock = std::make_shared<SystemDayClock>();
    return clock;
}

} // namespace ostrel
