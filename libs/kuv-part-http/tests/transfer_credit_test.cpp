// The credit shared by a transfer's handle and the worker: a grant wakes the
// worker exactly when it stalled, and no stall goes unnoticed between threads.
#include "linux/transfer_state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace {

using kuv::http::TransferCredit;

TEST(TransferCredit, GrantWakesTheWorkerOnlyAfterItStalled) {
    TransferCredit credit;
    EXPECT_FALSE(credit.grant(2)) << "nobody waits for it";
    EXPECT_TRUE(credit.take_or_stall());
    EXPECT_TRUE(credit.take_or_stall());
    EXPECT_FALSE(credit.take_or_stall());
    EXPECT_FALSE(credit.available());
    EXPECT_TRUE(credit.grant(1));
    EXPECT_FALSE(credit.grant(1)) << "one wake per stall";
    EXPECT_TRUE(credit.take());
    EXPECT_TRUE(credit.take());
    EXPECT_FALSE(credit.take());
    EXPECT_FALSE(credit.grant(1)) << "taking without stalling asks for no wake";
}

TEST(TransferCredit, CountStopsAtItsLargestValue) {
    TransferCredit credit;
    credit.grant(std::numeric_limits<std::uint32_t>::max());
    credit.grant(5);
    std::uint32_t taken = 0;
    while (taken < 3 && credit.take()) ++taken;
    EXPECT_EQ(taken, 3u);
    EXPECT_TRUE(credit.available());
}

// The worker spends units one at a time and, when stalled, waits for the
// wake that the granting thread sends; the granter gives the next unit only
// once the last one is spent, so grants keep meeting a worker about to stall.
// A lost wake would leave the worker waiting.
TEST(TransferCredit, NoStallIsLostBetweenThreads) {
    constexpr int units = 20000;
    TransferCredit credit;
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    std::atomic<int> spent = 0;
    std::atomic<bool> stuck = false;
    std::thread worker([&] {
        int seen_wakes = 0;
        while (spent < units) {
            if (credit.take_or_stall()) {
                ++spent;
                continue;
            }
            std::unique_lock lock(mutex);
            if (!woken.wait_for(lock, std::chrono::seconds(20), [&] { return wakes > seen_wakes; })) {
                stuck = true;
                return;
            }
            seen_wakes = wakes;
        }
    });
    for (int granted = 1; granted <= units && !stuck; ++granted) {
        if (credit.grant(1)) {
            std::lock_guard lock(mutex);
            ++wakes;
            woken.notify_one();
        }
        while (spent < granted && !stuck) std::this_thread::yield();
    }
    worker.join();
    EXPECT_FALSE(stuck) << "the worker stalled and no grant woke it";
    EXPECT_EQ(spent, units);
}

}  // namespace
