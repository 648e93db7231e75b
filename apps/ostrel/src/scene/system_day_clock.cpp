/*
 * Gives today's date as text through one clock, made on first use and shared by every caller of
 * system_day_clock.
 */
#include <ostrel/scene/day_clock.hpp>

#include <kuv/spec/calendar.hpp>

namespace ostrel {

namespace {

class SystemDayClock final : public DayClock {
public:
    std::string today() const override { return kuv::CalendarDate::today().to_string(); }
};

} // namespace

std::shared_ptr<DayClock> system_day_clock() {
    static const auto clock = std::make_shared<SystemDayClock>();
    return clock;
}

} // namespace ostrel
