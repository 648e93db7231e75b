/*
 * Checks the bookkeeping under the reactive layer: how the slot arena hands out keys, what state a
 * new runtime starts with, how a reset clears work in progress, and what happens when reactive
 * calls are made while the runtime is held. The arena cases work on a local SlotArena, the others
 * on the runtime of a thread started by run_fresh. Some cases compare exact keys and counters, so
 * a change in numbering or creation order shows up here.
 */
#include "reactive_test_support.hpp"

#include <kuv/base/app_dirs.hpp>
#include <kuv/reactive/reactive.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace kuv {
namespace {

using testing::inspect;
using testing::run_fresh;

TEST(SlotArena, StartsWithTheSentinelAndReusesTheLastFreedSlotFirst) {
    SlotArena<int> arena;
    EXPECT_EQ(arena.slot_count(), 1u);
    // Slot 0 is taken by the sentinel, so the free head already names 1, the next index to be
    // used.
    EXPECT_EQ(arena.free_head(), 1u);
    EXPECT_EQ(arena.live_count(), 0u);

    std::vector<ReactiveKey> keys;
    for (int i = 1; i <= 6; ++i) keys.push_back(arena.insert(i * 10));
    EXPECT_EQ(keys[0], (ReactiveKey{1, 1}));
    EXPECT_EQ(keys[4], (ReactiveKey{1, 5}));

    EXPECT_EQ(arena.remove(keys[2]), 30);  // index 3
    EXPECT_EQ(arena.remove(keys[4]), 50);  // index 5, freed last
    EXPECT_EQ(arena.live_count(), 4u);

    // The slot freed last, 5, is reused first, then 3. A slot's first key number goes from 1 to 3
    // over a removal and a new insertion, so keys to the old value stop matching. With both free
    // slots used, 9 opens slot 7.
    EXPECT_EQ(arena.insert(7), (ReactiveKey{3, 5}));
    EXPECT_EQ(arena.insert(8), (ReactiveKey{3, 3}));
    EXPECT_EQ(arena.insert(9), (ReactiveKey{1, 7}));

    EXPECT_EQ(arena.get(keys[4]), nullptr);
    EXPECT_FALSE(arena.remove(keys[4]).has_value());
    EXPECT_EQ(*arena.get(ReactiveKey{3, 5}), 7);
    EXPECT_EQ(testing::panic_message([&] { arena.at(keys[2]); }), "kuv-reactive: invalid arena key");
}

TEST(SlotArena, NullKeyIsNeverLive) {
    SlotArena<int> arena;
    arena.insert(1);
    EXPECT_FALSE(arena.contains(ReactiveKey::null()));
    // The null key shares its first number, 1, with a fresh slot, so it is the index, the largest
    // 32-bit value, that keeps it from matching.
    EXPECT_EQ(ReactiveKey::null(), (ReactiveKey{1, 0xFFFF'FFFFu}));
    EXPECT_FALSE(arena.contains(ReactiveKey{0, 0}));
}

TEST(ReactiveRuntime, FreshRuntimeHandsOutTheFirstKeys) {
    run_fresh([] {
        EXPECT_EQ(root_owner().key(), (ReactiveKey{1, 1}));
        EXPECT_EQ(current_owner(), root_owner());
        EXPECT_EQ(create_owner().key(), (ReactiveKey{1, 2}));
        // Owners and nodes are numbered apart: the first signal gets the same key as the root
        // owner.
        EXPECT_EQ(Signal<int>(0).key(), (ReactiveKey{1, 1}));
        inspect([](ReactiveRuntime& runtime) {
            EXPECT_EQ(runtime.clock, 1u);
            EXPECT_EQ(runtime.next_sequence, 1u);
            EXPECT_EQ(runtime.batch_depth, 0u);
            EXPECT_FALSE(runtime.draining);
            EXPECT_FALSE(runtime.flush_scheduled);
        });
    });
}

TEST(ReactiveRuntime, NodeTakesTheDepthOfALiveOwnerOnly) {
    run_fresh([] {
        // create_owner puts the first one under the root at depth 1, and each create_child_owner
        // adds one, which gives 3.
        Owner deep = create_child_owner(create_child_owner(create_owner()));
        Owner gone = create_owner();
        dispose_owner(gone);

        const auto depth_and_listed = [](Owner owner) {
            Signal<int> signal = with_owner(owner, [] { return Signal<int>(0); });
            return inspect([&](ReactiveRuntime& runtime) {
                const OwnerEntry* entry = runtime.owners.get(owner.key());
                const bool listed = entry && std::ranges::find(entry->nodes, signal.key()) != entry->nodes.end();
                return std::pair(runtime.nodes.at(signal.key()).depth, listed);
            });
        };
        EXPECT_EQ(depth_and_listed(deep), std::pair(3u, true));
        // Neither a dead nor a default-made owner has an entry that could list the node, which
        // then gets depth 0.
        EXPECT_EQ(depth_and_listed(gone), std::pair(0u, false));
        EXPECT_EQ(depth_and_listed(Owner()), std::pair(0u, false));
    });
}

TEST(ReactiveRuntime, ResetDropsTransientStateAndReArmsDroppedEffects) {
    run_fresh([] {
        Signal<int> source{0};
        int runs = 0;
        create_effect([&] {
            source.get();
            ++runs;
        });
        bool turn_end_ran = false;
        int hooks = 0;
        add_turn_hook([&] { ++hooks; });
        Owner child = create_owner();
        set_current_owner(child);
        batch([&] {
            source.set(1);
            defer_to_turn_end([&] { turn_end_ran = true; });
            // By now the effect is queued, a turn-end callback waits, the batch depth is 1 and
            // child is current. The reset drops all of it while batch is still on the stack, so
            // the end of batch has to cope with a depth that is already 0.
            reset_transient_state();
        });
        EXPECT_EQ(current_owner(), root_owner());
        inspect([](ReactiveRuntime& runtime) {
            EXPECT_EQ(runtime.batch_depth, 0u);
            EXPECT_TRUE(runtime.pending.empty());
            EXPECT_TRUE(runtime.observers.empty());
        });
        drain_effects();
        EXPECT_FALSE(turn_end_ran);
        EXPECT_EQ(runs, 1);
        // Dropping the turn-end callbacks keeps the hooks.
        EXPECT_EQ(hooks, 1);

        // The dropped effect is schedulable again.
        source.set(2);
        // An effect still marked as queued after the reset would be skipped by the write above,
        // and runs would stay at 1.
        drain_effects();
        EXPECT_EQ(runs, 2);
    });
}

TEST(ReactiveRuntime, ResetIsTheRecoveryHookThatStartUpInstalls) {
    static_assert(std::is_convertible_v<decltype(&reset_transient_state), RecoveryHook>);
    run_fresh([] {
        set_recovery_hook(&reset_transient_state);
        ASSERT_NE(recovery_hook(), nullptr);
        batch([] {
            recovery_hook()();
            EXPECT_EQ(inspect([](ReactiveRuntime& runtime) { return runtime.batch_depth; }), 0u);
        });
    });
}

TEST(ReactiveRuntime, ReactiveUseWhileTheRuntimeIsHeldPanics) {
    run_fresh([] {
        Signal<int> a{0};
        Signal<int> b{0};
        // update holds the runtime while its closure runs, so the nested call finds it taken. The
        // panic then passes through update, which has to release the runtime on the way out.
        EXPECT_EQ(testing::panic_message([&] { a.update([&](int&) { b.get(); }); }), testing::already_borrowed);
        EXPECT_EQ(testing::panic_message([&] { a.update([&](int&) { create_owner(); }); }),
                  testing::already_borrowed);
        // Everything was given back while the panic unwound.
        a.set(3);
        EXPECT_EQ(a.get(), 3);
    });
}

TEST(ReactiveRuntime, MemoEqualityUsingTheRuntimePanics) {
    run_fresh([] {
        struct Touchy {
            int value;
            bool operator==(const Touchy&) const {
                current_owner();
                return true;
            }
        };
        Signal<int> source{0};
        Memo<Touchy> memo{[&] { return Touchy{source.get()}; }};
        source.set(1);
        // The memo already has a value, so this read recomputes it and compares old with new while
        // the runtime is held; the comparison then asks for the runtime again through
        // current_owner.
        EXPECT_EQ(testing::panic_message([&] { memo.get(); }), testing::already_borrowed);
    });
}

TEST(ReactiveRuntime, TeardownAtThreadExitReleasesEverything) {
    // Declared outside the new thread because the instances are released only when that thread
    // ends, after the body has returned.
    int live = 0;
    run_fresh([&] {
        Signal<testing::Counted> value{testing::Counted(live)};
        create_effect([counted = testing::Counted(live)] {});
        on_cleanup(root_owner(), [counted = testing::Counted(live)] { ADD_FAILURE() << "cleanups are dropped unrun"; });
        provide_context(root_owner(), std::make_shared<testing::Counted>(live));
        add_turn_hook([counted = testing::Counted(live)] {});
        EXPECT_EQ(live, 5);
    });
    EXPECT_EQ(live, 0);
}

} // namespace
} // namespace kuv
