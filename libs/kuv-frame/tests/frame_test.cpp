/*
 * Drives the frame loop without a display: a scenario subscribes handlers on a fresh core, fires
 * ticks by hand and checks which nodes stepped, with what timing, and whether another tick was
 * requested. The recorded steps and the scheduler's request list pile up through a scenario, so
 * request counts are cumulative, and tests clear the steps where earlier ones would blur the
 * result. The last tests use the handler, the tick handle and the callback table directly.
 */
#include "../src/frame_state.hpp"
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/frame/testing/headless_frame_scheduler.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace kuv {
namespace {

using namespace std::chrono_literals;
using frame::FrameHandler;
using kuv::testing::FreshCore;
using kuv::testing::HeadlessFrameScheduler;
using kuv::testing::with_fresh_core;

struct Step {
    std::uint32_t node;
    FrameTiming timing;
};

// Handlers keep a pointer to this object, so it must stay in place while ticks are fired;
// `with_frames` holds it on the stack for the whole scenario.
struct Frames {
    FreshCore& core;
    std::shared_ptr<HeadlessFrameScheduler> scheduler;
    std::vector<Step> steps;

    // Subscribes node `index` of the test window; its handler records each
    // step, runs `also`, and finishes after `ticks` steps.
    void subscribe(std::uint32_t index, int ticks = 1000, std::function<void()> also = {}) {
        frame::subscribe(node(index), core.window,
                         std::make_shared<FrameHandler>([this, index, ticks, also, left = ticks](const FrameTiming& timing) mutable {
                             // Recorded before `also` runs, so a step whose extra action throws or
                             // suspends is still listed. The countdown belongs to the handler:
                             // with `ticks` = 1 the first step brings it to 0 and returns true,
                             // which finishes the subscription.
                             steps.push_back({index, timing});
                             if (also) also();
                             return --left == 0;
                         }));
    }
    std::vector<std::uint32_t> stepped() const {
        std::vector<std::uint32_t> nodes;
        for (const auto& step : steps) nodes.push_back(step.node);
        return nodes;
    }
    // Includes fired and withdrawn requests, so the count does not drop when a tick is cancelled.
    std::size_t requests() const { return scheduler->requests().size(); }
    // After the first tick: these nodes stepped and no further tick is asked for.
    void expect_silence_after_first_tick(const std::vector<std::uint32_t>& nodes) const {
        EXPECT_EQ(stepped(), nodes);
        EXPECT_EQ(requests(), 1u);
        EXPECT_EQ(scheduler->pending(), 0u);
    }
    // The second part is the same for all nodes, so the index alone decides their order in a tick.
    static NodeId node(std::uint32_t index) { return NodeId{index, 1}; }
};

template <class F>
void with_frames(F&& scenario) {
    with_fresh_core([&](FreshCore& core) {
        Frames frames{core, std::make_shared<HeadlessFrameScheduler>(), {}};
        // Must come before the first subscription, because installing a scheduler asks for no tick
        // on behalf of existing ones. The first `subscribe` then makes request 0.
        frame::install_scheduler(frames.scheduler);
        scenario(frames);
    });
}

TEST(FrameTicks, AWindowsSubscriptionsStepInNodeKeyOrderOncePerFrame) {
    with_frames([](Frames& frames) {
        // Past twenty subscriptions as well, where a different sort may serve.
        std::vector<std::uint32_t> expected;
        // Subscribes from 30 down to 4, the reverse of the expected order, so stepping in order of
        // subscription would fail.
        for (std::uint32_t index = 30; index > 3; --index) {
            frames.subscribe(index);
            expected.insert(expected.begin(), index);
        }
        // Node 7 is subscribed already; this replaces its subscription, so it is not added to
        // `expected` again.
        frames.subscribe(7);
        frames.subscribe(3);
        expected.insert(expected.begin(), 3);
        // 29 calls to `subscribe` share one request, since a slot already requested is not
        // requested again.
        ASSERT_EQ(frames.requests(), 1u);
        frames.scheduler->fire_latest(1.0);
        EXPECT_EQ(frames.stepped(), expected);
        ASSERT_EQ(frames.requests(), 2u);
        EXPECT_EQ(frames.scheduler->pending(), 1u);
        frames.scheduler->fire_latest(1.1);
        EXPECT_EQ(frames.steps.size(), 2 * expected.size());
        EXPECT_EQ(frames.requests(), 3u);
    });
}

TEST(FrameTicks, ASubscriptionFinishedOnItsFirstTickStepsOnceAndRequestsNoMore) {
    with_frames([](Frames& frames) {
        frames.subscribe(5, 1);
        frames.scheduler->fire_latest(2.0);
        frames.expect_silence_after_first_tick({5});
    });
}

TEST(FrameTicks, AStaleTickStepsNothingAndLeavesTheCurrentRequest) {
    with_frames([](Frames& frames) {
        frames.subscribe(5);
        frames.scheduler->fire(0, {std::nullopt, 1.0});
        ASSERT_EQ(frames.requests(), 2u);
        frames.steps.clear();

        // Calls the loop directly instead of through the callback table, so the slot's generation
        // has to stop it. The repeated `fire` below is stopped earlier, by the table, which gave
        // up the callback at its first firing.
        frame::tick(frames.core.window, 1, {std::nullopt, 1.5});  // the generation of the first request
        EXPECT_TRUE(frames.steps.empty());
        EXPECT_EQ(frames.requests(), 2u);

        frames.scheduler->fire(0, {std::nullopt, 1.5});  // its id was used already
        EXPECT_TRUE(frames.steps.empty());

        frames.scheduler->fire(1, {std::nullopt, 2.0});
        EXPECT_EQ(frames.stepped(), (std::vector<std::uint32_t>{5}));
    });
}

TEST(FrameTicks, UnusableTimesStepNothingYetFramesKeepComing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e10 is finite and positive yet refused as well; in nanoseconds it would be 1e19, above the
    // signed 64-bit maximum of about 9.2e18.
    for (const double time : {-0.5, nan, inf, -inf, 1e10}) {
        SCOPED_TRACE(time);
        with_frames([time](Frames& frames) {
            frames.subscribe(5);
            frames.scheduler->fire_latest(time);
            EXPECT_TRUE(frames.steps.empty());
            // The tick still ends and asks for the next one; otherwise a single bad time would
            // stop the window's frames.
            EXPECT_EQ(frames.requests(), 2u);
            frames.scheduler->fire_latest(3.0);
            EXPECT_EQ(frames.stepped(), (std::vector<std::uint32_t>{5}));
        });
    }
}

TEST(FrameTicks, TimesNeverGoBackwardsAndDeadlinesMustNotBePast) {
    with_frames([](Frames& frames) {
        frames.subscribe(5);
        struct Case {
            FrameEvent event;
            FrameTiming expected;
        };
        // The cases run in order on one subscription, each building on the time before it. In the
        // third, 1.2 lies before 1.5, so the time stays at 1.5 and the delta is 0; its deadline of
        // 1.4 is later than 1.2 but is measured against 1.5 and dropped. In the fourth, the NaN
        // costs only the deadline, and the delta is 1.75 - 1.5 = 0.25.
        const Case cases[] = {
            {{2.0, 1.0}, {1s, 0s, 2s}},
            {{std::nullopt, 1.5}, {1500ms, 500ms, std::nullopt}},
            {{1.4, 1.2}, {1500ms, 0s, std::nullopt}},  // earlier frame: the previous time, a past deadline
            {{std::numeric_limits<double>::quiet_NaN(), 1.75}, {1750ms, 250ms, std::nullopt}},
        };
        for (const auto& c : cases) {
            // `fire_latest` passes no deadline, so the newest request is picked by index; each
            // tick has added one.
            frames.scheduler->fire(frames.requests() - 1, c.event);
            ASSERT_FALSE(frames.steps.empty());
            EXPECT_EQ(frames.steps.back().timing, c.expected) << "at " << c.event.time;
        }
    });
}

TEST(FrameTicks, TheBackgroundWithdrawsTicksAndTheForegroundRestartsTiming) {
    with_frames([](Frames& frames) {
        frames.subscribe(5);
        frames.scheduler->fire_latest(1.0);
        ASSERT_EQ(frames.requests(), 2u);

        lifecycle(LifecyclePhase::DidEnterBackground);
        EXPECT_TRUE(frames.scheduler->requests()[1].withdrawn);
        // Subscribing in the background records node 6 but requests nothing; it steps with node 5
        // on the first tick after the return.
        frames.subscribe(6);
        EXPECT_EQ(frames.requests(), 2u);

        lifecycle(LifecyclePhase::WillEnterForeground);
        ASSERT_EQ(frames.requests(), 3u);
        frames.steps.clear();
        frame::tick(frames.core.window, 2, {std::nullopt, 8.0});  // the withdrawn request's generation
        EXPECT_TRUE(frames.steps.empty());
        EXPECT_EQ(frames.requests(), 3u);
        frames.scheduler->fire_latest(9.0);
        ASSERT_EQ(frames.stepped(), (std::vector<std::uint32_t>{5, 6}));
        // Node 5 last stepped at 1.0 and now at 9.0; without the restart its delta would be 8 s
        // and an animation would jump.
        EXPECT_EQ(frames.steps[0].timing.delta, 0s);
    });
}

TEST(FrameTicks, SuspendingDuringATickStopsItsLaterStepsAndTheNextRequest) {
    with_frames([](Frames& frames) {
        // Node 3 steps before node 7, so the suspension falls between them. It changes the
        // generation of node 7's subscription, and the entry already listed for this tick no
        // longer matches.
        frames.subscribe(3, 1000, [] { frame::suspend(true); });
        frames.subscribe(7);
        frames.scheduler->fire_latest(1.0);
        frames.expect_silence_after_first_tick({3});
    });
}

TEST(FrameTicks, ASubscriptionReplacedByAnEarlierHandlerWaitsForTheNextTick) {
    with_frames([](Frames& frames) {
        frames.subscribe(7);
        frames.scheduler->fire_latest(1.0);
        bool replaced = false;
        frames.subscribe(3, 1000, [&] {
            // The tick has listed node 7 with its old generation by the time node 3 replaces it,
            // so the new subscription waits. The exchange limits this to node 3's first step;
            // replacing 7 on each tick would keep it from stepping at all.
            if (!std::exchange(replaced, true)) frames.subscribe(7);
        });
        frames.steps.clear();
        frames.scheduler->fire_latest(2.0);
        EXPECT_EQ(frames.stepped(), (std::vector<std::uint32_t>{3}));
        frames.scheduler->fire_latest(3.0);
        ASSERT_EQ(frames.stepped(), (std::vector<std::uint32_t>{3, 3, 7}));
        // The replacement does not inherit the step at 1.0, so its delta is 0 and not 2 s.
        EXPECT_EQ(frames.steps.back().timing.delta, 0s);
    });
}

TEST(FrameTicks, AThrowingHandlerIsFinishedAndTheTickStillEnds) {
    with_frames([](Frames& frames) {
        frames.subscribe(3, 1000, [] { throw std::runtime_error("animation failed"); });
        frames.subscribe(7);
        EXPECT_THROW(frames.scheduler->fire_latest(1.0), std::runtime_error);
        reset_transient_state();
        // The second request shows that the tick reached its end although the exception went on to
        // the caller.
        ASSERT_EQ(frames.requests(), 2u);
        frames.steps.clear();
        EXPECT_NO_THROW(frames.scheduler->fire_latest(2.0));
        // Node 3 is gone after its failure, so the same exception cannot come back on each frame.
        EXPECT_EQ(frames.stepped(), (std::vector<std::uint32_t>{7}));
    });
}

TEST(FrameTicks, TheStepsOfATickShareOneBatch) {
    with_frames([](Frames& frames) {
        Signal<int> progress(0);
        std::vector<int> seen;
        create_effect([&] { seen.push_back(progress.get()); });
        frame::subscribe(Frames::node(4), frames.core.window, std::make_shared<FrameHandler>([&](const FrameTiming&) {
                             progress.set(progress.get_untracked() + 1);
                             progress.set(progress.get_untracked() + 1);
                             return false;
                         }));
        frames.scheduler->fire_latest(1.0);
        // The 0 is the effect's run on creation. Both writes then reach it as one change; without
        // the batch it would also see the 1 in between.
        EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    });
}

TEST(FrameTicks, NothingIsRequestedWithoutAScheduler) {
    with_fresh_core([](FreshCore& core) {
        bool ran = false;
        frame::subscribe(NodeId{1, 1}, core.window, std::make_shared<FrameHandler>([&](const FrameTiming&) {
                             ran = true;
                             return true;
                         }));
        auto scheduler = std::make_shared<HeadlessFrameScheduler>();
        frame::install_scheduler(scheduler);
        EXPECT_TRUE(scheduler->requests().empty());
        // Installing the scheduler did not pick up the waiting subscription, so the tick has to be
        // asked for explicitly.
        frame::request(core.window);
        ASSERT_EQ(scheduler->requests().size(), 1u);
        scheduler->fire_latest(1.0);
        EXPECT_TRUE(ran);
    });
}

TEST(FrameHandler, AHandlerReachedWhileItRunsCountsAsFinished) {
    int calls = 0;
    std::shared_ptr<FrameHandler> handler;
    handler = std::make_shared<FrameHandler>([&](const FrameTiming& timing) {
        ++calls;
        // The inner call returns true without entering the function again, which is why `calls`
        // ends at 1; the outer call still passes on the function's own false.
        EXPECT_TRUE(handler->run(timing));
        return false;
    });
    EXPECT_FALSE(handler->run({}));
    EXPECT_EQ(calls, 1);
    handler.reset();
}

TEST(TickHandle, DroppingCancelsOnceAndAFailedCancelIsReported) {
    kuv::testing::on_fresh_thread([] {
        log::Capture capture;
        int cancelled = 0;
        {
            frame::TickHandle first([&] { ++cancelled; });
            frame::TickHandle second = std::move(first);
            frame::TickHandle third;
            // Moving hands over the cancel action, so `third` alone holds it when the scope ends
            // and the two emptied handles cancel nothing.
            third = std::move(second);
        }
        EXPECT_EQ(cancelled, 1);
        { frame::TickHandle failing([] { throw Panic("broken"); }); }
        // The destructor cannot let the Panic out, so `cancel` catches it and logs it while the
        // thread's frame state is alive.
        EXPECT_EQ(capture.messages("kuv_core::frame"),
                  (std::vector<std::string>{"cancelling a frame tick failed: broken"}));
    });
}

TEST(TickCallbacks, IdsCountFromOneAndEachCallbackRunsAtMostOnce) {
    // The table belongs to the thread, so a fresh one starts empty and the ids start from 1.
    kuv::testing::on_fresh_thread([] {
        std::vector<double> fired;
        auto canary = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = canary;
        const auto first = frame::register_tick_callback([&](const FrameEvent& event) { fired.push_back(event.time); });
        // The callback becomes the canary's sole owner, so `watch` expires exactly when the
        // callback is destroyed. That shows clearing frees the captures at once; the -1 would
        // reveal a run after clearing.
        const auto second = frame::register_tick_callback([&, canary = std::move(canary)](const FrameEvent&) {
            fired.push_back(-1);
        });
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(second, 2u);
        frame::fire_tick_callback(first, {std::nullopt, 0.25});
        frame::fire_tick_callback(first, {std::nullopt, 0.5});
        frame::clear_tick_callback(second);
        EXPECT_TRUE(watch.expired());
        frame::fire_tick_callback(second, {std::nullopt, 1});
        frame::clear_tick_callback(second);
        frame::clear_tick_callback(first);
        EXPECT_EQ(fired, (std::vector<double>{0.25}));
        // Both earlier entries are gone, yet the counter goes on to 3: a late fire or clear with
        // an old id cannot hit a newer callback.
        EXPECT_EQ(frame::register_tick_callback([](const FrameEvent&) {}), 3u);
    });
}

} // namespace
} // namespace kuv
