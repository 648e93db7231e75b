/*
 * Checks which pending timers one fire runs, and in what order. Scheduling hands back a one-shot
 * fire closure that the tests call by hand, so the delays only order the entries and nothing waits
 * for them. The fixture's closures append their names to `ran`, which the expectations compare.
 */
#include "reactive_test_support.hpp"

#include <kuv/reactive/timer.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kuv {
namespace {

// Each case leaves no entry behind: the timer list is shared by the process.
class Timers : public ::testing::Test {
protected:
    // The entry holds `this` and the bare pointer, so the fixture and the name must outlive it;
    // the tests pass string literals.
    OnceFn<void()> schedule(const char* name, std::uint32_t delay_ms) {
        return schedule_timer(delay_ms, [this, name] { ran.push_back(name); });
    }
    std::vector<std::string> ran;
};

TEST_F(Timers, FireOnTimeRunsOnlyWhatIsDue) {
    OnceFn<void()> fire_a = schedule("A", 100'000);
    OnceFn<void()> fire_b = schedule("B", 50'000);
    std::move(fire_b)();
    EXPECT_EQ(ran, std::vector<std::string>{"B"});
    std::move(fire_a)();
    EXPECT_EQ(ran, (std::vector<std::string>{"B", "A"}));
}

TEST_F(Timers, LateFireRunsEverythingDueEarliestFirst) {
    OnceFn<void()> fire_a = schedule("A", 100'000);
    OnceFn<void()> fire_b = schedule("B", 50'000);
    std::move(fire_a)();  // its limit is its own deadline, after B's
    EXPECT_EQ(ran, (std::vector<std::string>{"B", "A"}));
    // B's entry has already run, so its own fire adds nothing.
    std::move(fire_b)();
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(Timers, EqualDelaysFireInSchedulingOrder) {
    OnceFn<void()> fire_x = schedule("X", 0);
    OnceFn<void()> fire_y = schedule("Y", 0);
    // Y's fire takes X along, since X was scheduled first with the same delay.
    std::move(fire_y)();
    EXPECT_EQ(ran, (std::vector<std::string>{"X", "Y"}));
    std::move(fire_x)();
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(Timers, TimerScheduledByAFiringClosureRunsInTheSameFire) {
    OnceFn<void()> inner_fire;
    OnceFn<void()> fire = schedule_timer(60'000, [&] {
        ran.push_back("outer");
        inner_fire = schedule("inner", 0);
    });
    std::move(fire)();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
    std::move(inner_fire)();
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(Timers, FireLeavesOtherThreadsTimersAlone) {
    OnceFn<void()> worker_fire;
    // The join puts the worker's entry on the list before this thread schedules or fires anything.
    std::thread([&] { worker_fire = schedule("worker", 0); }).join();
    OnceFn<void()> own_fire = schedule("own", 0);
    std::move(own_fire)();
    EXPECT_EQ(ran, std::vector<std::string>{"own"});
    std::move(worker_fire)();  // its own entry always runs
    EXPECT_EQ(ran, (std::vector<std::string>{"own", "worker"}));
}

TEST_F(Timers, ThrowingClosureLeavesTheOtherDueTimersListed) {
    OnceFn<void()> fire_bad = schedule_timer(0, [] { throw Panic("timer failed"); });
    OnceFn<void()> fire_good = schedule("good", 0);
    EXPECT_EQ(testing::panic_message([&] { std::move(fire_bad)(); }), "timer failed");
    EXPECT_TRUE(ran.empty());
    // The throw ended the first fire before "good" ran; its entry stayed listed for this one.
    std::move(fire_good)();
    EXPECT_EQ(ran, std::vector<std::string>{"good"});
}

} // namespace
} // namespace kuv
