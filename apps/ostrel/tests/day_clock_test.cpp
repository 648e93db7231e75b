// The day clock the running program uses: the process's local date, the
// time left until local midnight, and wake-ups through the main loop's
// delayed poster.
#include <ostrel/scene/day_clock.hpp>

#include <kuv/reactive/poster.hpp>
#include <kuv/spec/calendar.hpp>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace ostrel {
namespace {

using namespace std::chrono;

TEST(SystemDayClock, NamesTodayAndTheTimeUntilTheNextLocalDay) {
    const auto clock = system_day_clock();
    const std::string today = kuv::CalendarDate::today().to_string();
    const std::int64_t now = kuv::unix_now_millis();
    const milliseconds left = clock->until_next_day();
    if (kuv::CalendarDate::today().to_string() != today) GTEST_SKIP() << "the test ran across midnight";

    EXPECT_EQ(clock->today(), today);
    EXPECT_GT(left, 0ms);
    EXPECT_LE(left, hours(25)); // a day that gains an hour
    auto local_date = [](std::int64_t millis) { return kuv::LocalDateTime::from_unix(millis / 1000).date.to_string(); };
    EXPECT_EQ(local_date(now + left.count() - 1000), today);
    EXPECT_GT(local_date(now + left.count() + 1000), today);
}

TEST(SystemDayClock, WakesThroughTheDelayedPoster) {
    const auto clock = system_day_clock();
    bool woke = false;
    // Without a main loop nothing can wake: the call schedules nothing.
    if (!kuv::delayed_poster_installed()) {
        clock->wake_after(1ms, [&] { woke = true; });
        EXPECT_FALSE(woke);
    }

    static std::mutex lock;
    static std::vector<std::pair<std::uint32_t, kuv::OnceFn<void()>>> posted;
    kuv::install_delayed_poster([](std::uint32_t delay, kuv::OnceFn<void()> work) {
        std::lock_guard guard(lock);
        posted.emplace_back(delay, std::move(work));
    });
    clock->wake_after(250ms, [&] { woke = true; });
    std::vector<std::pair<std::uint32_t, kuv::OnceFn<void()>>> due;
    {
        std::lock_guard guard(lock);
        due.swap(posted);
    }
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].first, 250u);
    EXPECT_FALSE(woke);
    std::move(due[0].second)();
    EXPECT_TRUE(woke);
}

} // namespace
} // namespace ostrel
