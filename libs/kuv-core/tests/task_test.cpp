/*
 * Checks the life of a task: spawn polls it once before returning, a pending task waits for a
 * wake, and it is dropped when it finishes, is cancelled or the thread's tasks shut down. Tests
 * that count ids or shut tasks down run on a thread of their own, because that state belongs to
 * the thread. Wakes and sleeps are posted to the GLib main loop, so those tests install the
 * posters first and then run the loop until a flag is set.
 */
#include <kuv/tree/testing/glib_loop.hpp>

#include <kuv/base/log.hpp>
#include <kuv/core/sleep.hpp>
#include <kuv/core/task.hpp>
#include <kuv/reactive/runtime.hpp>

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace kuv::testing {
namespace {

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override { install_glib_posters(); }
};

// Counts its drops, so a test can tell when the task layer let go of it.
struct DropCounter {
    int* drops;
    explicit DropCounter(int* counter) : drops(counter) {}
    // Leaves the source with a null pointer, so moving a closure into the task layer counts
    // nothing and only the last holder's end is a drop.
    DropCounter(DropCounter&& other) noexcept : drops(std::exchange(other.drops, nullptr)) {}
    ~DropCounter() {
        if (drops) ++*drops;
    }
};

TEST(TaskIds, StartAtOneAndRiseAcrossFinishedTasks) {
    std::thread([] {
        int polls = 0;
        const TaskId first = task::spawn([&](Context&) {
            ++polls;
            return Poll::Ready;
        });
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(polls, 1);
        // The first poll, made inside spawn, was Ready, so the id came back already finished.
        EXPECT_FALSE(task::is_live(first));
        // Gets 2 although task 1 is gone: ids are not reused.
        EXPECT_EQ(task::spawn([](Context&) { return Poll::Pending; }), 2u);
        EXPECT_TRUE(task::is_live(2));
        task::cancel(2);
        EXPECT_FALSE(task::is_live(2));
    }).join();
}

TEST(TaskSpawnerHook, SpawnsThroughTheReactiveRuntimeAndCancels) {
    std::thread([] {
        task::install_task_spawner();
        auto spawner = task_spawner<task::TaskSpawner>();
        ASSERT_TRUE(spawner);
        int drops = 0;
        auto cancel = spawner->spawn(make_future([guard = DropCounter(&drops)](Context&) { return Poll::Pending; }));
        EXPECT_TRUE(task::is_live(1));
        // Called as an rvalue because a cancel handle is used up by its call.
        std::move(cancel)();
        EXPECT_FALSE(task::is_live(1));
        // The task's closure is destroyed by the cancel itself, with no loop running.
        EXPECT_EQ(drops, 1);
    }).join();
}

TEST(TaskShutdown, DropsEveryTaskOnceAndRefusesLaterSpawns) {
    std::thread([] {
        int drops = 0, polls = 0;
        task::spawn([guard = DropCounter(&drops)](Context&) { return Poll::Pending; });
        task::shutdown();
        EXPECT_EQ(drops, 1);
        // A second shutdown finds nothing left to drop, so the count stays at 1 until the refused
        // spawn below.
        task::shutdown();
        // After shutdown, spawn answers 0, which is no task's id, since ids start at 1. The
        // closure is still destroyed, which brings drops to 2, but it is never polled.
        EXPECT_EQ(task::spawn([&, guard = DropCounter(&drops)](Context&) {
                      ++polls;
                      return Poll::Ready;
                  }),
                  0u);
        EXPECT_EQ(drops, 2);
        EXPECT_EQ(polls, 0);
    }).join();
}

// A future whose destructor fails, as a task's clean-up can.
struct FailingDrop final : Future {
    int* drops;
    explicit FailingDrop(int* counter) : drops(counter) {}
    // Destructors are noexcept by default, and throwing from such a one ends the program. The
    // override may allow exceptions only because the base destructor does too.
    ~FailingDrop() noexcept(false) override {
        ++*drops;
        throw std::runtime_error("clean-up failed");
    }
    Poll poll(Context&) override { return Poll::Pending; }
};

TEST(TaskShutdown, AFutureFailingAsItIsDroppedIsContainedAndTheOthersAreStillDropped) {
    std::thread([] {
        log::Capture capture;
        int failing = 0, plain = 0;
        task::spawn([guard = DropCounter(&plain)](Context&) { return Poll::Pending; });
        // Spawned between two well-behaved tasks, so one of them is dropped after the failure
        // whichever end the clean-up starts from.
        task::spawn(std::make_unique<FailingDrop>(&failing));
        task::spawn([guard = DropCounter(&plain)](Context&) { return Poll::Pending; });
        task::shutdown();
        EXPECT_EQ(failing, 1);
        EXPECT_EQ(plain, 2);
        EXPECT_EQ(capture.messages("kuv_core::present"),
                  (std::vector<std::string>{"an async task panicked during shutdown; continuing task cleanup"}));
    }).join();
}

TEST_F(TaskTest, AWakeFromAnotherThreadPollsTheTaskOnTheMainLoop) {
    std::optional<Waker> stored;
    bool done = false;
    const std::thread::id main_thread = std::this_thread::get_id();
    const TaskId id = task::spawn([&](Context& cx) {
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        // The stored waker tells the two polls apart: the first fills it and waits, the second
        // finds it and finishes.
        if (stored) {
            done = true;
            return Poll::Ready;
        }
        stored = cx.waker();
        return Poll::Pending;
    });
    ASSERT_TRUE(stored);
    // The wake is sent and its thread joined before the loop runs, so the second poll can only
    // come from the posted wake.
    std::thread([waker = *stored] { waker.wake(); }).join();
    EXPECT_TRUE(run_loop_until([&] { return done; }));
    EXPECT_FALSE(task::is_live(id));
}

TEST_F(TaskTest, ATaskWokenDuringItsOwnPollIsPolledAgainAtOnce) {
    int polls = 0;
    task::spawn([&](Context& cx) {
        if (++polls > 1) return Poll::Ready;
        cx.waker().wake();
        // The posted poll runs in a nested loop while this future is out of its slot.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return Poll::Pending;
    });
    // Nothing runs the loop after spawn, so the second poll happened inside it. The wake found the
    // future out of its slot and was remembered until the first poll ended, where it would
    // otherwise have been lost.
    EXPECT_EQ(polls, 2);
}

TEST_F(TaskTest, CancellingItselfDropsTheTaskWhenItsPollEndsPending) {
    int drops = 0;
    // Still 0 during the first poll, so the cancel there names no task.
    TaskId self = 0;
    self = task::spawn([&, guard = DropCounter(&drops)](Context&) {
        task::cancel(self);
        return Poll::Pending;
    });
    // The first poll ran before the id was known; poll again now.
    EXPECT_EQ(drops, 0);
    // Now the cancel names the running task. Its future is in use at that moment, so the drop
    // waits until the poll returns.
    task::poll(self);
    EXPECT_EQ(drops, 1);
    EXPECT_FALSE(task::is_live(self));
    task::poll(self);  // later wakes find nothing
}

TEST_F(TaskTest, SleepCompletesAfterItsDelayThroughTheDelayedPoster) {
    bool done = false;
    int polls = 0;
    Sleep pause = sleep(20);
    const auto started = std::chrono::steady_clock::now();
    task::spawn([&](Context& cx) {
        ++polls;
        if (pause.poll(cx) == Poll::Pending) return Poll::Pending;
        done = true;
        return Poll::Ready;
    });
    EXPECT_TRUE(run_loop_until([&] { return done; }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(20));
    // One poll starts the delay and one follows when it ends; nothing polls the task in between.
    EXPECT_EQ(polls, 2);
}

TEST_F(TaskTest, ADroppedSleepStillFiresIntoItsOwnState) {
    int polls = 0;
    // The closure owns the sleep, so cancelling the task drops the sleep while its 1 ms timer is
    // still running.
    const TaskId id = task::spawn([&, pause = std::make_shared<Sleep>(1)](Context& cx) {
        ++polls;
        return pause->poll(cx);
    });
    task::cancel(id);
    // Outlasts the dropped sleep, 5 ms against 1 ms, so the loop is still running when the earlier
    // timer fires.
    Sleep marker = sleep(5);
    bool fired = false;
    task::spawn([&](Context& cx) {
        if (marker.poll(cx) == Poll::Pending) return Poll::Pending;
        fired = true;
        return Poll::Ready;
    });
    EXPECT_TRUE(run_loop_until([&] { return fired; }));
    // The late timer reached no task: the single poll is the one made by spawn.
    EXPECT_EQ(polls, 1);
}

} // namespace
} // namespace kuv::testing
