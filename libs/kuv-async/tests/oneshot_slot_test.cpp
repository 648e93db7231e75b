/*
 * Checks a single-use channel between a slot that is polled and a completer that is called at most
 * once. The slot answers Pending until the completer is called or dropped, then gives the value or
 * Closed, waking the waker of the latest poll.
 */
#include <kuv/async/oneshot_slot.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kuv::async::Closed;
using kuv::async::make_oneshot;
using kuv::async::Pending;
using kuv::async::Waker;

// The waker captures this object's address, so a Wakes must stay in place for as long as its waker
// may be called.
struct Wakes {
    int count = 0;
    Waker waker() {
        return Waker([this] { ++count; });
    }
};

TEST(OneshotSlot, PollBeforeCompletionKeepsTheLatestWakerOnly) {
    auto [slot, completer] = make_oneshot<std::string>();
    Wakes first, second;
    EXPECT_TRUE(std::holds_alternative<Pending>(slot->poll(first.waker())));
    EXPECT_TRUE(std::holds_alternative<Pending>(slot->poll(second.waker())));
    std::move(completer)("done");
    // The second poll replaced the first waker, so only the second is called.
    EXPECT_EQ(first.count, 0);
    EXPECT_EQ(second.count, 1);
    const auto result = slot->poll(second.waker());
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result), "done");
    // Taken: the slot is empty and done.
    EXPECT_TRUE(std::holds_alternative<Closed>(slot->poll(second.waker())));
}

TEST(OneshotSlot, CompletionBeforeTheFirstPollNeedsNoWake) {
    auto [slot, completer] = make_oneshot<int>();
    std::move(completer)(5);
    Wakes wakes;
    const auto result = slot->poll(wakes.waker());
    ASSERT_TRUE(std::holds_alternative<int>(result));
    EXPECT_EQ(std::get<int>(result), 5);
    EXPECT_EQ(wakes.count, 0);
}

TEST(OneshotSlot, CompleterDroppedUncalledClosesAndWakes) {
    auto [slot, completer] = make_oneshot<int>();
    Wakes wakes;
    EXPECT_TRUE(std::holds_alternative<Pending>(slot->poll(wakes.waker())));
    { auto dropped = std::move(completer); }
    // Moving the completer into a local that ends at once destroys it uncalled.
    EXPECT_EQ(wakes.count, 1);
    EXPECT_TRUE(std::holds_alternative<Closed>(slot->poll(wakes.waker())));
}

TEST(OneshotSlot, OutcomeLeftInTheSlotIsDroppedWithIt) {
    auto token = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = token;
    {
        auto [slot, completer] = make_oneshot<std::shared_ptr<int>>();
        std::move(completer)(std::move(token));
        // The token was moved away, so the outcome in the slot now holds the only strong
        // reference.
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

}  // namespace
