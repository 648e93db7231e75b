/*
 * Checks a window that runs a limited number of operations and hands out results in the order they
 * finish. A caller asks has_room, starts an operation, then polls what next returns; taking a
 * result frees its place.
 */
#include "gate.hpp"

#include <kuv/async/in_flight.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kuv::async::InFlight;
using kuv::async::Waker;
using kuv::async::testing::Gate;
using kuv::async::testing::gated;

TEST(InFlight, HoldsAtMostItsLimitAndYieldsWhicheverFinishesFirst) {
    InFlight<int> window(2);
    std::vector<std::shared_ptr<Gate>> gates;
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(window.has_room());
        gates.push_back(std::make_shared<Gate>());
        window.start(gated(gates.back()));
    }
    EXPECT_FALSE(window.has_room());

    int wakes = 0;
    const Waker waker([&] { ++wakes; });
    auto next = window.next();
    EXPECT_EQ(next->poll(waker), std::nullopt);
    EXPECT_TRUE(gates[0]->waker && gates[1]->waker) << "every running operation can wake the task";

    gates[1]->value = 7;
    gates[1]->waker.wake();
    EXPECT_EQ(wakes, 1);
    // Only the second gate holds a value, so 7 comes out while the first operation stays in the
    // window.
    EXPECT_EQ(next->poll(waker), 7) << "the later operation finished first";
    EXPECT_TRUE(window.has_room());

    gates[0]->value = 3;
    EXPECT_EQ(window.next()->poll(waker), 3);
    EXPECT_TRUE(window.empty());
}

TEST(InFlight, ALimitOfZeroStillRunsOneAtATime) {
    // Zero behaves as one: there is room before the first start and none after it.
    InFlight<int> window(0);
    EXPECT_TRUE(window.has_room());
    window.start(kuv::async::ready(1));
    EXPECT_FALSE(window.has_room());
    EXPECT_EQ(window.next()->poll(Waker()), 1);
}

}  // namespace
