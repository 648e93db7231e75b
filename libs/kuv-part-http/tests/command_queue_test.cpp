// The worker's command queue: a command wakes the worker only when it sleeps,
// from where it sleeps, once per sleep; no wake is lost between threads.
#include "linux/command_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace kuv::http;
using Clock = std::chrono::steady_clock;

WorkerCommand cancel(std::uint64_t id) { return command::Cancel{id}; }

std::vector<std::uint64_t> taken_ids(CommandQueue& queue) {
    std::vector<WorkerCommand> commands;
    queue.take(commands);
    std::vector<std::uint64_t> ids;
    for (const auto& command : commands) ids.push_back(std::get<command::Cancel>(command).id);
    return ids;
}

TEST(CommandQueue, OnlyTheFirstCommandWakesASleepingWorker) {
    for (const auto where : {WorkerSleep::Parked, WorkerSleep::Polling}) {
        SCOPED_TRACE(static_cast<int>(where));
        CommandQueue queue;
        EXPECT_EQ(queue.push(cancel(1)), WorkerSleep::Awake) << "an awake worker looks before it sleeps";
        EXPECT_EQ(taken_ids(queue), std::vector<std::uint64_t>{1});
        ASSERT_TRUE(queue.begin_sleep(where));
        EXPECT_EQ(queue.push(cancel(2)), where);
        EXPECT_EQ(queue.push(cancel(3)), WorkerSleep::Awake) << "the first command's wake is on its way";
        queue.end_sleep();
        EXPECT_EQ(taken_ids(queue), (std::vector<std::uint64_t>{2, 3}));
    }
}

TEST(CommandQueue, WorkerStaysAwakeForAWaitingCommand) {
    CommandQueue queue;
    (void)queue.push(cancel(1));
    EXPECT_FALSE(queue.begin_sleep(WorkerSleep::Parked));
    EXPECT_EQ(queue.push(cancel(2)), WorkerSleep::Awake);
    EXPECT_EQ(taken_ids(queue), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_TRUE(queue.begin_sleep(WorkerSleep::Parked));
}

// A command that came between the worker's look and its sleep leaves the word
// changed, so the sleep ends at once even though nobody calls unpark.
TEST(CommandQueue, ParkReturnsAtOnceForACommandThatCameBeforeIt) {
    CommandQueue queue;
    ASSERT_TRUE(queue.begin_sleep(WorkerSleep::Parked));
    EXPECT_EQ(queue.push(cancel(1)), WorkerSleep::Parked);
    const auto parked = Clock::now();
    queue.park(std::chrono::seconds(20));
    EXPECT_LT(Clock::now() - parked, std::chrono::seconds(10)) << "the worker slept through a queued command";
}

// The sender gives the next command only once the worker took the last, so
// commands keep meeting a worker about to park. A lost wake leaves the worker
// parked until its time-out.
TEST(CommandQueue, NoWakeIsLostBetweenThreads) {
    constexpr std::uint64_t commands = 20000;
    constexpr auto timeout = std::chrono::seconds(20);
    CommandQueue queue;
    std::atomic<std::uint64_t> taken = 0;
    std::atomic<bool> stuck = false;
    std::thread worker([&] {
        std::vector<WorkerCommand> batch;
        while (taken < commands) {
            queue.take(batch);
            taken += batch.size();
            batch.clear();
            if (taken == commands || !queue.begin_sleep(WorkerSleep::Parked)) continue;
            const auto parked = Clock::now();
            queue.park(timeout);
            queue.end_sleep();
            if (Clock::now() - parked >= timeout) {
                stuck = true;
                return;
            }
        }
    });
    for (std::uint64_t sent = 1; sent <= commands && !stuck; ++sent) {
        if (queue.push(cancel(sent)) == WorkerSleep::Parked) queue.unpark();
        while (taken < sent && !stuck) std::this_thread::yield();
    }
    worker.join();
    EXPECT_FALSE(stuck) << "a command found the worker parked and did not wake it";
    EXPECT_EQ(taken, commands);
}

}  // namespace
