/*
 * Checks how a drain orders, limits and abandons the work queued by source writes. An effect runs
 * once when created; after that a write queues it, and `drain_effects` or the end of an outermost
 * batch runs the queue. A round runs the effects, then the turn-end callbacks, then the turn
 * hooks, and work queued meanwhile starts another round up to a limit. The tests record runs in
 * local counters and lists, often cleared after setup so that creation runs do not count. Each
 * test works inside `run_fresh` and reads or sets internal state through `inspect`.
 */
#include "reactive_test_support.hpp"

#include <kuv/base/log.hpp>
#include <kuv/reactive/reactive.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kuv {
namespace {

using testing::inspect;
using testing::run_fresh;

// The limits the drain promises, written out rather than read from the
// library, so that changing its constants breaks these tests.
constexpr int runs_per_round = 100;
// `rounds_warning` spells the same number in its text, so the two have to change together.
constexpr int rounds_per_drain = 8;

constexpr const char* rounds_warning =
    "kuv-reactive: turn-end callbacks still scheduling work after 8 rounds; deferring the rest to the next turn";

// Built per call because the warning names the place where the effect was created. The place is
// formatted by `display()`, so only the wording around it is fixed here.
std::string cap_warning(const CreationSite& site) {
    return "kuv-reactive: effect created at " + site.display() +
           " exceeded the re-run cap; skipping it for the rest of this drain (the next source write re-arms it)";
}

// The check inside the batch shows that the first run is not held back to the batch's end, and the
// one after it shows that the batch's end does not run the effect again.
TEST(Effect, BodyRunsOnceAtCreationEvenInsideABatch) {
    run_fresh([] {
        int runs = 0;
        batch([&] {
            create_effect([&] { ++runs; });
            EXPECT_EQ(runs, 1);
        });
        EXPECT_EQ(runs, 1);
    });
}

// Priority 0 goes first although its effect is created last. Among those of priority 1 the shallow
// owner goes before the deep one, and the two shallow ones keep their creation order. The effect
// created first therefore runs last, so plain creation order would fail the test.
TEST(Effect, DrainOrdersByPriorityThenOwnerDepthThenCreation) {
    run_fresh([] {
        Signal<int> source{0};
        std::vector<std::string> order;
        // `name` is captured by value because the effect outlives this call; `source` and `order`
        // belong to the test body and can be borrowed.
        const auto effect_named = [&](const char* name, std::uint8_t priority) {
            create_effect(
                [&, name] {
                    source.get();
                    order.push_back(name);
                },
                priority);
        };
        Owner shallow = create_owner();
        Owner deep = create_child_owner(shallow);
        with_owner(deep, [&] { effect_named("deep, priority 1", 1); });
        with_owner(shallow, [&] { effect_named("shallow, priority 1, first", 1); });
        with_owner(shallow, [&] { effect_named("shallow, priority 1, second", 1); });
        with_owner(deep, [&] { effect_named("deep, priority 0", 0); });
        order.clear();
        source.set(1);
        drain_effects();
        EXPECT_EQ(order, (std::vector<std::string>{"deep, priority 0", "shallow, priority 1, first",
                                                   "shallow, priority 1, second", "deep, priority 1"}));
    });
}

// The effect reads and writes `counter`, so each run asks for the next and only the cap ends it.
// `other_runs` reaches 2, one run at creation and one in the capped drain, which shows that
// skipping one effect does not stop the rest.
TEST(Effect, SelfFeedingEffectIsCappedWithOneWarningAndOthersStillRun) {
    run_fresh([] {
        log::Capture capture;
        Signal<int> counter{0};
        Signal<int> other{0};
        // A fixed site is passed in so that the exact warning text can be built for the
        // comparison.
        const CreationSite site{"loop.cpp", 3, 9};
        int runs = 0;
        create_effect(
            [&] {
                counter.set(counter.get() + 1);
                ++runs;
            },
            1, site);
        int other_runs = 0;
        create_effect([&] {
            other.get();
            ++other_runs;
        });
        // Drops the creation run from the count, so that the 100 expected below are runs of the
        // batch's drain alone.
        runs = 0;
        batch([&] {
            counter.set(0);
            other.set(1);
        });
        EXPECT_EQ(runs, runs_per_round);
        EXPECT_EQ(other_runs, 2);
        EXPECT_EQ(capture.messages("kuv_reactive"), std::vector{cap_warning(site)});

        // Its flags were cleared: a later write re-arms it.
        runs = 0;
        // `counter` stands at 100 here, one step for each capped run from 0, so writing 0 is a
        // real change and queues the effect again for another 100 runs.
        counter.set(0);
        drain_effects();
        EXPECT_EQ(runs, runs_per_round);
    });
}

// Nothing is queued in round 1, so only the hook runs and writes `poked`. Rounds 2 to 8 each run
// the effect and then the hook: 8 hook calls, and 1 + 7 = 8 effect runs with the one at creation.
TEST(Effect, TurnHookThatKeepsWritingStopsAfterTheRoundLimit) {
    run_fresh([] {
        log::Capture capture;
        Signal<int> poked{0};
        int effect_runs = 0;
        create_effect([&] {
            poked.get();
            ++effect_runs;
        });
        int hook_calls = 0;
        add_turn_hook([&] {
            ++hook_calls;
            poked.update([](int& v) { ++v; });
        });
        drain_effects();
        EXPECT_EQ(hook_calls, rounds_per_drain);
        EXPECT_EQ(effect_runs, 1 + (rounds_per_drain - 1)) << "once at creation, then in every round but the first";
        EXPECT_EQ(capture.messages("kuv_reactive"), std::vector<std::string>{rounds_warning});
        // The hook's write in round 8 has no round left to serve it, so the effect stays queued
        // for the next turn instead of being lost.
        EXPECT_EQ(inspect([](ReactiveRuntime& runtime) { return runtime.pending.size(); }), 1u);
        EXPECT_FALSE(inspect([](ReactiveRuntime& runtime) { return runtime.draining; }));
    });
}

TEST(Effect, TurnEndCallbacksRunAfterTheEffectsAndBeforeTheHooks) {
    run_fresh([] {
        Signal<int> source{0};
        std::vector<std::string> order;
        create_effect([&] {
            // Without this return the creation run would call `defer_to_turn_end` outside a turn,
            // where it runs the callback at once and returns false.
            if (source.get() == 0) return;
            order.push_back("effect");
            EXPECT_TRUE(defer_to_turn_end([&] { order.push_back("turn end"); }));
        });
        create_effect([&] {
            source.get();
            order.push_back("later effect");
        });
        order.clear();
        add_turn_hook([&] { order.push_back("hook"); });
        source.set(1);
        drain_effects();
        EXPECT_EQ(order, (std::vector<std::string>{"effect", "later effect", "turn end", "hook"}));

        order.clear();
        EXPECT_FALSE(turn_is_running());
        // With no turn running there is no end to wait for, so the callback runs inside the call
        // and false is returned. In the batch below true is returned and the callback waits, which
        // is why `order` still holds one entry there.
        EXPECT_FALSE(defer_to_turn_end([&] { order.push_back("at once"); }));
        EXPECT_EQ(order, std::vector<std::string>{"at once"});
        batch([&] {
            EXPECT_TRUE(turn_is_running());
            EXPECT_TRUE(defer_to_turn_end([&] { order.push_back("after the batch"); }));
            EXPECT_EQ(order.size(), 1u);
        });
        // The hook added earlier is still registered, so the drain at the batch's end calls it
        // after the deferred callback.
        EXPECT_EQ(order, (std::vector<std::string>{"at once", "after the batch", "hook"}));
    });
}

// Round 1 has no effects and calls the hook, whose write queues the effect; round 2 runs the
// effect and then the hook again.
TEST(Effect, EffectsQueuedByAHookRunInTheNextRound) {
    run_fresh([] {
        Signal<int> source{0};
        std::vector<std::string> order;
        create_effect([&] {
            source.get();
            order.push_back("effect");
        });
        bool poked = false;
        add_turn_hook([&] {
            order.push_back("hook");
            // The flag limits the hook to one write. A hook that wrote on each call would keep the
            // drain going up to its round limit.
            if (!std::exchange(poked, true)) source.set(1);
        });
        order.clear();
        drain_effects();
        EXPECT_EQ(order, (std::vector<std::string>{"hook", "effect", "hook"}));
    });
}

TEST(Effect, DisposedOrOrphanEffectsNeverRun) {
    run_fresh([] {
        Signal<int> source{0};
        Owner scope = create_owner();
        int runs = 0;
        with_owner(scope, [&] {
            create_effect([&] {
                source.get();
                ++runs;
            });
        });
        source.set(1);
        // The effect's run is already queued by the write above when its owner is disposed, so the
        // drain has to pass over it. The 1 expected below is the creation run.
        dispose_owner(scope);
        drain_effects();
        EXPECT_EQ(runs, 1);

        const std::uint64_t clock_before = inspect([](ReactiveRuntime& runtime) { return runtime.clock; });
        // `scope` is already disposed, so the effect created under it does not even make its first
        // run. Its node still exists and can be looked up, with `ran_at` equal to the clock read
        // just before.
        Effect orphan = with_owner(scope, [&] { return create_effect([&] { ++runs; }); });
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(inspect([&](ReactiveRuntime& runtime) { return runtime.nodes.at(orphan.key()).ran_at; }),
                  clock_before);
    });
}

// The write of 1 makes the body dispose its own owner in the middle of a run. The run still
// finishes and records 1, the closure is released afterwards, and the write of 2 finds nothing to
// run.
TEST(Effect, BodyThatDisposesItsOwnEffectRunsToTheEndAndIsReleasedAfter) {
    run_fresh([] {
        int live = 0;
        Signal<int> source{0};
        Owner owner = create_owner();
        std::vector<int> seen;
        with_owner(owner, [&] {
            // `counted` lives in the closure, so `live` falls to 0 only once every copy of the
            // closure is destroyed.
            create_effect([&, owner, counted = testing::Counted(live)] {
                const int value = source.get();
                if (value == 1) dispose_owner(owner);
                // The closure is still alive here: the sanitizer sees any use after its release.
                seen.push_back(value);
            });
        });
        source.set(1);
        drain_effects();
        EXPECT_EQ(seen, (std::vector{0, 1}));
        EXPECT_EQ(live, 0);
        source.set(2);
        drain_effects();
        EXPECT_EQ(seen, (std::vector{0, 1}));
    });
}

TEST(Effect, CheckedEffectWhoseSourceDidNotChangeIsSetClean) {
    run_fresh([] {
        Signal<int> source{0};
        int runs = 0;
        Effect effect = create_effect([&] {
            source.get();
            ++runs;
        });
        // Sets up by hand an effect that is queued for a check while its source has not changed.
        // The state, the `queued` flag and the entry in `pending` are set together so that they
        // agree, as the drain takes its work from that list.
        inspect([&](ReactiveRuntime& runtime) {
            NodeSlot& node = runtime.nodes.at(effect.key());
            node.state = NodeState::Check;
            node.queued = true;
            runtime.pending.push_back(effect.key());
        });
        drain_effects();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(inspect([&](ReactiveRuntime& runtime) { return runtime.nodes.at(effect.key()).state; }),
                  NodeState::Clean);
    });
}

// The drain called from the effect returns without calling the hooks, so `hooks` is 1 after the
// first outer drain and not 2. The second drain has no effects queued and still brings it to 2.
TEST(Effect, NestedDrainFromAnEffectReturnsAndAnEmptyDrainStillRunsTheHooks) {
    run_fresh([] {
        Signal<int> source{0};
        int hooks = 0;
        add_turn_hook([&] { ++hooks; });
        int nested_returned = 0;
        create_effect([&] {
            // Keeps the creation run, which happens outside a drain, from starting a full drain
            // that would call the hook and upset the count.
            if (source.get() == 0) return;
            drain_effects();
            ++nested_returned;
        });
        source.set(1);
        drain_effects();
        EXPECT_EQ(nested_returned, 1);
        EXPECT_EQ(hooks, 1);
        drain_effects();
        EXPECT_EQ(hooks, 2);
    });
}

TEST(Effect, UnbatchedDrainRunsInsideABatchAndKeepsItsDepth) {
    run_fresh([] {
        Signal<int> source{0};
        int runs = 0;
        create_effect([&] {
            source.get();
            ++runs;
        });
        batch([&] {
            batch([&] {
                source.set(1);
                // The write alone would leave the effect waiting for the outer batch to end. This
                // call runs it at once, taking `runs` from 1 to 2, and the depth is back at 2
                // before either batch closes.
                drain_effects_unbatched();
                EXPECT_EQ(runs, 2);
                EXPECT_EQ(inspect([](ReactiveRuntime& runtime) { return runtime.batch_depth; }), 2u);
            });
        });
    });
}

// On 1 the first effect throws before it records anything and the second never starts, so `order`
// stays empty. The write of 2 runs both, the second just once although a run of it was dropped
// before.
TEST(Effect, ThrowingEffectLeavesTheDrainAndTheNextWriteRunsWhatWasDropped) {
    run_fresh([] {
        Signal<int> source{0};
        std::vector<std::string> order;
        create_effect([&] {
            if (source.get() == 1) throw Panic("effect failed");
            order.push_back("first");
        });
        create_effect([&] {
            source.get();
            order.push_back("second");
        });
        order.clear();
        source.set(1);
        EXPECT_EQ(testing::panic_message([] { drain_effects(); }), "effect failed");
        EXPECT_TRUE(order.empty());
        EXPECT_FALSE(inspect([](ReactiveRuntime& runtime) { return runtime.draining; }));

        source.set(2);
        drain_effects();
        EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    });
}

// Each run here queues exactly one effect: the drain takes it from the queue
// without a round list.
TEST(Effect, EffectsQueuedOneAtATimeRunInTurnOnceEach) {
    run_fresh([] {
        Signal<int> first{0};
        Signal<int> second{0};
        Signal<int> third{0};
        std::vector<std::string> order;
        // The chain is created from its end backwards, so creation order alone would give the
        // opposite of the expected result.
        create_effect([&] {
            third.get();
            order.push_back("third");
        });
        create_effect([&] {
            third.set(second.get());
            order.push_back("second");
        });
        create_effect([&] {
            second.set(first.get());
            order.push_back("first");
        });
        drain_effects();  // the runs the creations queued
        order.clear();
        // The 1 travels along the chain: it queues "first", which copies it to `second`, whose
        // effect copies it to `third`. The value changes from 0 to 1 at each step, so each run
        // queues the next effect.
        first.set(1);
        drain_effects();
        EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
        EXPECT_FALSE(inspect([](ReactiveRuntime& runtime) { return runtime.draining; }));
    });
}

TEST(Effect, OneWriteQueueingManyEffectsRunsEachOnceInDrainOrder) {
    run_fresh([] {
        // Enough effects for the queue to grow several times while one write
        // queues them, half of them out of order.
        constexpr int count = 150;
        Signal<int> source{0};
        std::vector<int> order;
        for (int index = 0; index < count; ++index) {
            // Odd indices get priority 0 and even ones priority 1, so the drain must give 1, 3,
            // ... 149 and then 0, 2, ... 148, each half in creation order.
            const auto priority = static_cast<std::uint8_t>(index % 2 == 0 ? 1 : 0);
            create_effect(
                [&, index] {
                    source.get();
                    order.push_back(index);
                },
                priority);
        }
        drain_effects();  // the runs the creations queued
        order.clear();
        source.set(1);
        drain_effects();
        std::vector<int> expected;
        for (int index = 1; index < count; index += 2) expected.push_back(index);
        for (int index = 0; index < count; index += 2) expected.push_back(index);
        EXPECT_EQ(order, expected);
    });
}

// The run on 1 throws before it records, so `seen` goes from 0 straight to 2. With no other effect
// in the queue, this covers a throw by the only one and a reset before the next write.
TEST(Effect, LoneEffectThatThrowsRunsAgainOnTheNextWriteAfterAReset) {
    run_fresh([] {
        Signal<int> source{0};
        std::vector<int> seen;
        create_effect([&] {
            const int value = source.get();
            if (value == 1) throw Panic("effect failed");
            seen.push_back(value);
        });
        source.set(1);
        EXPECT_EQ(testing::panic_message([] { drain_effects(); }), "effect failed");
        reset_transient_state();
        source.set(2);
        drain_effects();
        EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    });
}

TEST(Effect, UnbatchedDrainRestoresTheDepthWhenItThrows) {
    run_fresh([] {
        Signal<int> source{0};
        create_effect([&] {
            if (source.get() == 1) throw Panic("effect failed");
        });
        batch([&] {
            source.set(1);
            // The exception is caught inside the batch body, so the batch is still open at the
            // next check and its depth must read 1 again.
            EXPECT_THROW(drain_effects_unbatched(), Panic);
            EXPECT_EQ(inspect([](ReactiveRuntime& runtime) { return runtime.batch_depth; }), 1u);
            reset_transient_state();
        });
    });
}

// The cleanup is added after the creation run, so "run 0" has none before it; the next run calls
// it first and then the body.
TEST(Effect, CleanupsOfAnEffectRunBeforeItsNextRun) {
    run_fresh([] {
        Signal<int> source{0};
        std::vector<std::string> order;
        Effect effect = create_effect([&] { order.push_back("run " + std::to_string(source.get())); });
        inspect([&](ReactiveRuntime& runtime) {
            runtime.nodes.at(effect.key()).cleanups.push_back([&] { order.push_back("cleanup"); });
        });
        source.set(1);
        drain_effects();
        EXPECT_EQ(order, (std::vector<std::string>{"run 0", "cleanup", "run 1"}));
    });
}

} // namespace
} // namespace kuv
