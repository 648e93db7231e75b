// The window of requests out at once: halved once per round of refusals,
// grown back by one per window's worth of answers, and waiters woken.
#include <kuv/async/load_window.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace kuv::async {
namespace {

std::vector<LoadWindow::Slot> take_all(LoadWindow& window) {
    std::vector<LoadWindow::Slot> slots;
    while (auto slot = window.try_acquire(Waker())) slots.push_back(std::move(*slot));
    return slots;
}

TEST(LoadWindow, HoldsAtMostItsSizeAndWakesAWaiterWhenASlotFrees) {
    auto window = LoadWindow::create(3);
    auto slots = take_all(*window);
    EXPECT_EQ(slots.size(), 3u);
    int woken = 0;
    EXPECT_FALSE(window->try_acquire(Waker([&] { ++woken; })));
    slots.pop_back();  // dropped unanswered: the slot comes back, the size stays
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(window->size(), 3u);
    EXPECT_TRUE(window->try_acquire(Waker()));
}

TEST(LoadWindow, RefusalsTogetherHalveOnceAndAnswersGrowItBack) {
    auto window = LoadWindow::create(8);
    auto slots = take_all(*window);
    ASSERT_EQ(slots.size(), 8u);
    // Six of the eight sent together are refused: one decrease, not six.
    for (int n = 0; n < 6; ++n) {
        std::move(slots.back()).refused();
        slots.pop_back();
    }
    EXPECT_EQ(window->size(), 4u);
    // A refusal of a request sent after that decrease halves again.
    for (auto& slot : slots) std::move(slot).answered();
    slots = take_all(*window);
    std::move(slots.back()).refused();
    slots.pop_back();
    EXPECT_EQ(window->size(), 2u);
    for (auto& slot : slots) std::move(slot).refused();  // same round: no further halving
    EXPECT_EQ(window->size(), 2u);

    // Refused while at one: it stays one, so the server is never left without a request.
    for (int round = 0; round < 3; ++round) {
        slots = take_all(*window);
        for (auto& slot : slots) std::move(slot).refused();
    }
    EXPECT_EQ(window->size(), 1u);

    // Additive increase: each window's worth of answers adds one, up to the limit.
    std::vector<std::size_t> sizes;
    for (int answers = 0; answers < 40; ++answers) {
        auto slot = window->try_acquire(Waker());
        ASSERT_TRUE(slot);
        std::move(*slot).answered();
        sizes.push_back(window->size());
    }
    EXPECT_EQ(sizes.front(), 2u);
    EXPECT_LT(sizes.at(4), 8u) << "grows by about one per window, not doubling";
    EXPECT_EQ(sizes.back(), 8u);
    EXPECT_EQ(window->held(), 0u);
}

}  // namespace
}  // namespace kuv::async
