/*
 * Checks that a coroutine flow advances only inside poll, stops where an awaited operation is
 * pending, and resumes there at a later poll. Gates stand in for the awaited operations: a test
 * sets a gate's value by hand, and the next poll that reaches it takes the value out. The trace
 * and the gates' poll and drop counts show how far a body got and when its operations were
 * destroyed. The trace is passed as a raw pointer, so it has to outlive the flow.
 */
#include "gate.hpp"

#include <kuv/async/flow.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kuv::async::Awaitable;
using kuv::async::Flow;
using kuv::async::Pollable;
using kuv::async::ready;
using kuv::async::Waker;
using kuv::async::testing::Gate;
using kuv::async::testing::gated;

// The gates are taken by value so that the coroutine frame owns a share of each while suspended.
// The second operation is created only after the first await has finished, so until then its gate
// counts no polls.
Flow<int> sum_of(std::shared_ptr<Gate> first, std::shared_ptr<Gate> second, std::vector<std::string>* trace) {
    trace->push_back("start");
    int a = co_await gated(first);
    trace->push_back("first " + std::to_string(a));
    int b = co_await gated(second);
    trace->push_back("second " + std::to_string(b));
    co_return a + b;
}

Flow<std::string> nested(std::shared_ptr<Gate> first, std::shared_ptr<Gate> second, std::vector<std::string>* trace) {
    int total = co_await sum_of(first, second, trace);
    int more = co_await ready(1);
    co_return std::to_string(total + more);
}

TEST(Flow, RunsOnlyWhenPolledAndWaitsAtEachPendingAwait) {
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    std::vector<std::string> trace;
    int wakes = 0;
    Waker waker([&] { ++wakes; });

    auto flow = sum_of(first, second, &trace);
    EXPECT_TRUE(trace.empty());

    EXPECT_EQ(flow.poll(waker), std::nullopt);
    EXPECT_EQ(trace, std::vector<std::string>{"start"});
    EXPECT_EQ(first->polls, 1);
    EXPECT_EQ(flow.poll(waker), std::nullopt);  // still pending: only the awaited op is polled again
    EXPECT_EQ(first->polls, 2);

    first->value = 2;
    second->value = 3;  // ready at its first poll: no suspension
    // Waking only runs the callback of the waker stored by the last poll; the body does not move
    // until the flow is polled again.
    first->waker.wake();
    EXPECT_EQ(wakes, 1);
    // One poll passes both awaits, since both gates hold values: 2 + 3 = 5.
    EXPECT_EQ(flow.poll(waker), 5);
    EXPECT_EQ(trace, (std::vector<std::string>{"start", "first 2", "second 3"}));
    EXPECT_EQ(first->drops, 1);
    EXPECT_EQ(second->drops, 1);
    EXPECT_EQ(flow.poll(waker), std::nullopt) << "the value is given once";
}

TEST(Flow, AwaitsNestedFlowsAndBoxesIntoAnAwaitable) {
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    std::vector<std::string> trace;
    Awaitable<std::string> boxed = nested(first, second, &trace).boxed();
    Waker waker;
    EXPECT_EQ(boxed->poll(waker), std::nullopt);
    first->value = 10;
    EXPECT_EQ(boxed->poll(waker), std::nullopt);
    second->value = 20;
    // sum_of gives 10 + 20 = 30, and the ready operation adds 1.
    EXPECT_EQ(boxed->poll(waker), "31");
}

TEST(Flow, DroppingAbandonsTheAwaitedOperation) {
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    std::vector<std::string> trace;
    {
        auto flow = sum_of(first, second, &trace);
        EXPECT_EQ(flow.poll(Waker{}), std::nullopt);
        EXPECT_EQ(first->drops, 0);
    }
    // Destroying the suspended flow destroyed its pending operation too. The body never reached
    // the second await.
    EXPECT_EQ(first->drops, 1);
    EXPECT_EQ(second->polls, 0);
}

Flow<void> failing(bool* reached) {
    co_await ready(0);
    *reached = true;
    throw std::runtime_error("body failed");
}

Flow<void> finishing(std::shared_ptr<Gate> gate, int* seen) {
    *seen = co_await gated(gate);
}

TEST(Flow, VoidFlowsAnswerTrueOnceAndRethrowFailures) {
    auto gate = std::make_shared<Gate>();
    int seen = 0;
    auto flow = finishing(gate, &seen);
    EXPECT_FALSE(flow.poll(Waker{}));
    gate->value = 7;
    EXPECT_TRUE(flow.poll(Waker{}));
    EXPECT_EQ(seen, 7);

    bool reached = false;
    auto bad = failing(&reached);
    EXPECT_THROW((void)bad.poll(Waker{}), std::runtime_error);
    // Set after the first await, so the ready operation let the body run on to the throw within
    // that single poll.
    EXPECT_TRUE(reached);
}

TEST(Flow, MovedFlowKeepsItsPlace) {
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    std::vector<std::string> trace;
    auto flow = sum_of(first, second, &trace);
    EXPECT_EQ(flow.poll(Waker{}), std::nullopt);
    // Moved while suspended at the first gate, so the pending operation has to stay usable through
    // the new object.
    auto moved = std::move(flow);
    first->value = 1;
    second->value = 1;
    EXPECT_EQ(moved.poll(Waker{}), 2);
}

}  // namespace
