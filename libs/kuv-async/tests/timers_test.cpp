#include <kuv/async/timers.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Collects what fired, in order, and lets the test wait for a count.
class Fired {
public:
    void add(int value) {
        std::lock_guard lock(m_mutex);
        m_values.push_back(value);
        m_changed.notify_all();
    }
    std::vector<int> wait_for(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 30s, [&] { return m_values.size() >= count; });
        return m_values;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_values;
};

TEST(Timers, DueTimersFireInOrderOnTheTimerThread) {
    Fired fired;
    const auto caller = std::this_thread::get_id();
    std::thread::id ran_on;
    // The first timer holds the thread so that the next ones are due together.
    kuv::timers::register_timer(0ms, [&] {
        ran_on = std::this_thread::get_id();
        std::this_thread::sleep_for(50ms);
        fired.add(0);
    });
    for (int i = 1; i <= 5; ++i) kuv::timers::register_timer(0ms, [&fired, i] { fired.add(i); });
    EXPECT_EQ(fired.wait_for(6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_NE(ran_on, caller);
}

TEST(Timers, CancelledTimerNeverRunsAndIsDroppedAtOnce) {
    Fired fired;
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = token;
    const auto id = kuv::timers::register_timer(1h, [&fired, token] { fired.add(1); });
    token.reset();
    EXPECT_FALSE(watch.expired());
    kuv::timers::cancel(id);
    EXPECT_TRUE(watch.expired());
    kuv::timers::cancel(id);         // already cancelled
    kuv::timers::cancel(id + 1000);  // never existed
    kuv::timers::register_timer(0ms, [&fired] { fired.add(2); });
    EXPECT_EQ(fired.wait_for(1), std::vector<int>{2});
}

TEST(Timers, CancellingAFiredTimerDoesNothing) {
    Fired fired;
    const auto id = kuv::timers::register_timer(0ms, [&fired] { fired.add(1); });
    ASSERT_EQ(fired.wait_for(1), std::vector<int>{1});
    kuv::timers::cancel(id);
    // The timer thread still serves timers registered after the cancel.
    kuv::timers::register_timer(0ms, [&fired] { fired.add(2); });
    EXPECT_EQ(fired.wait_for(2), (std::vector<int>{1, 2}));
}

TEST(Timers, ACallbackMayRegisterAnotherThatRunsAfterItAndAfterThoseAlreadyDue) {
    Fired fired;
    // The first callback waits until the second timer is due, so the one it
    // registers comes after it whenever the timer thread starts running.
    std::promise<void> second_registered;
    std::shared_future<void> second_due = second_registered.get_future().share();
    kuv::timers::register_timer(0ms, [&fired, second_due] {
        second_due.wait();
        kuv::timers::register_timer(0ms, [&fired] { fired.add(3); });
        fired.add(1);
    });
    kuv::timers::register_timer(0ms, [&fired] { fired.add(2); });
    second_registered.set_value();
    EXPECT_EQ(fired.wait_for(3), (std::vector<int>{1, 2, 3}));
}

TEST(Timers, AnEarlierTimerRegisteredLaterFiresFirst) {
    Fired fired;
    const auto late = kuv::timers::register_timer(1h, [&fired] { fired.add(1); });
    kuv::timers::register_timer(10ms, [&fired] { fired.add(2); });
    EXPECT_EQ(fired.wait_for(1), std::vector<int>{2});
    kuv::timers::cancel(late);
}

TEST(Timers, AThrowingCallbackDoesNotStopTheThread) {
    Fired fired;
    kuv::timers::register_timer(0ms, [] { throw std::runtime_error("boom"); });
    kuv::timers::register_timer(0ms, [&fired] { fired.add(1); });
    EXPECT_EQ(fired.wait_for(1), std::vector<int>{1});
}

}  // namespace
