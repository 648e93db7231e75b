// The day clock the running program uses: the process's local date.
#include <ostrel/scene/day_clock.hpp>

#include <kuv/spec/calendar.hpp>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(SystemDayClock, NamesTodaysLocalDate) {
    const std::string today = kuv::CalendarDate::today().to_string();
    const std::string read = system_day_clock()->today();
    if (kuv::CalendarDate::today().to_string() != today) GTEST_SKIP() << "the test ran across midnight";
    EXPECT_EQ(read, today);
}

} // namespace
} // namespace ostrel
