// Drains entered from inside other work: an effect that drains while it runs
// outside a drain, turn-end work that drains again and again, and throws that
// leave a drain.
#include "glib_posters.hpp"
#include "reactive_test_support.hpp"

#include <kuv/base/log.hpp>
#include <kuv/reactive/reactive.hpp>

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using testing::inspect;
using testing::run_fresh;

// Written out rather than read from the library, so that changing its
// constants breaks these tests.
constexpr int nesting_limit = 8;

// Compared whole with the captured log text. The 8 inside it is spelled apart from
// `nesting_limit`, so a new limit has to be entered in both.
constexpr const char* nesting_warning =
    "kuv-reactive: turn-end callbacks and turn hooks still draining 8 drains deep; deferring the rest to the next "
    "turn";

// Looks at both flags in a single `inspect` call. False means that no drain is under way and none
// has been asked for.
bool draining_or_scheduled() {
    return inspect([](ReactiveRuntime& runtime) { return runtime.draining || runtime.flush_scheduled; });
}

// Where an effect makes its first run, outside any drain's effect phase:
// `start` creates it with `create` and returns once that happened.
struct FirstRunPlace {
    const char* name;
    std::function<void(const std::function<void()>& create)> start;
};

// How its body writes its own source and meets a drain before it returns.
struct DrainMet {
    const char* name;
    std::function<void(Signal<int>&)> write_and_drain;
};

// The static table is built on the first call and kept, so the references the test loops hold stay
// valid. The last entry defers inside a batch because `defer_to_turn_end` called outside a turn
// runs its callback at once; in the batch it waits for the drain at the batch's end.
const std::vector<FirstRunPlace>& first_run_places() {
    static const std::vector<FirstRunPlace> places{
        {"create_effect called directly", [](const auto& create) { create(); }},
        {"a closure posted to the main loop",
         [](const auto& create) {
             testing::install_glib_posters();
             bool created = false;
             // The closure borrows `create` and `created` from this frame. That holds because the
             // loop below does not leave the frame until the closure has run and set `created`.
             post_to_main([&] {
                 create();
                 created = true;
             });
             while (!created) g_main_context_iteration(nullptr, TRUE);
         }},
        {"a turn hook",
         [](const auto& create) {
             // The hook stays registered after `start` returns and is called again by the test's
             // later drains, so it keeps its own copy of `create` and its own flag.
             add_turn_hook([create, created = false]() mutable {
                 // The flag is set before `create()` is called. If a drain met during that first
                 // run calls the hook again, the hook finds the flag true and creates no second
                 // effect.
                 if (!std::exchange(created, true)) create();
             });
             drain_effects();
         }},
        {"a turn-end callback",
         [](const auto& create) { batch([&] { defer_to_turn_end([create] { create(); }); }); }},
    };
    return places;
}

// Each entry writes 2, then reaches a drain by its own route. The batch drains only when no other
// batch encloses it, which is why its name mentions depth 0.
const std::vector<DrainMet>& drains_met() {
    static const std::vector<DrainMet> drains{
        {"drain_effects",
         [](Signal<int>& source) {
             source.set(2);
             drain_effects();
         }},
        {"drain_effects_unbatched",
         [](Signal<int>& source) {
             source.set(2);
             drain_effects_unbatched();
         }},
        {"the end of a batch at depth 0", [](Signal<int>& source) { batch([&] { source.set(2); }); }},
    };
    return drains;
}

// Runs each way of meeting a drain in each place, 4 x 3 = 12 combinations, each in its own
// `run_fresh` so that hooks and effects do not carry over.
TEST(DrainReentry, RunRequestedWhileTheEffectRunsOutsideADrainFollowsThatRun) {
    for (const FirstRunPlace& place : first_run_places()) {
        for (const DrainMet& drain : drains_met()) {
            run_fresh([&] {
                // Traces are per thread.
                SCOPED_TRACE(std::string(place.name) + ", meeting " + drain.name);
                Signal<int> source{1};
                std::vector<int> seen;
                int depth = 0;
                int deepest = 0;
                place.start([&] {
                    create_effect([&] {
                        // `depth` goes up on entry and down on the last line, so a body started
                        // inside itself would raise `deepest` to 2.
                        deepest = std::max(deepest, ++depth);
                        // The read comes before the write and subscribes the effect, so its own
                        // write asks for another run. The copy keeps the value this run started
                        // with: after the write, `source` already holds 2.
                        const int value = source.get();
                        seen.push_back(value);
                        if (value == 1) drain.write_and_drain(source);
                        --depth;
                    });
                });
                // Picks up the second run where `start` left it waiting, as it does when the
                // effect is created directly at top level.
                drain_effects();
                EXPECT_EQ(seen, (std::vector{1, 2})) << "the write it made while it ran is seen after that run";
                // Two more separate writes check that the interrupted first run left no state
                // behind that would swallow a later run or double it.
                source.set(3);
                drain_effects();
                source.set(4);
                drain_effects();
                EXPECT_EQ(seen, (std::vector{1, 2, 3, 4}));
                EXPECT_EQ(deepest, 1) << "never run inside itself";
            });
        }
    }
}

// The scheduler installed here only counts requests and never drains, so what is still waiting can
// be seen. The write of 2 makes the first request. The drain met in the body cannot run the
// effect, which is still running, so a second request follows and `seen` stays {1} until the
// explicit drain.
TEST(DrainReentry, RunRequestedWhileTheEffectRanAtTopLevelAsksForADrain) {
    run_fresh([] {
        int flushes = 0;
        install_flush_scheduler([&] { ++flushes; });
        Signal<int> source{1};
        std::vector<int> seen;
        create_effect([&] {
            const int value = source.get();
            seen.push_back(value);
            if (value == 1) {
                source.set(2);
                drain_effects();
            }
        });
        EXPECT_EQ(seen, (std::vector{1}));
        EXPECT_EQ(flushes, 2) << "once for the write, once for the run asked for after the drain it met";
        drain_effects();
        EXPECT_EQ(seen, (std::vector{1, 2}));
    });
}

// Turn-end work that writes a source of an effect and drains each time it
// runs, so each drain it starts ends its round by starting another.
struct RunawayWork {
    const char* name;
    // Sets the work up to write `poked` and drain while `keep_going` holds.
    std::function<void(Signal<int>& poked, const bool& keep_going, int& calls)> install;
};

const std::vector<RunawayWork>& runaway_work() {
    static const std::vector<RunawayWork> work{
        {"a turn hook",
         [](Signal<int>& poked, const bool& keep_going, int& calls) {
             // Hooks are called at the end of a round, so the drain started here calls this same
             // hook again, one level deeper.
             add_turn_hook([&] {
                 if (!keep_going) return;
                 ++calls;
                 poked.update([](int& value) { ++value; });
                 drain_effects();
             });
         }},
        {"a turn hook whose batch drains as it ends",
         [](Signal<int>& poked, const bool& keep_going, int& calls) {
             // No drain is called by name here: the hook runs outside any batch, so the end of its
             // own batch starts the nested drain.
             add_turn_hook([&] {
                 if (!keep_going) return;
                 ++calls;
                 batch([&] { poked.update([](int& value) { ++value; }); });
             });
         }},
        {"a turn-end callback that an effect defers on every run",
         [](Signal<int>& poked, const bool& keep_going, int& calls) {
             // The creation run reads 0 and defers nothing, so the nest starts only with the
             // test's write of 1. From then on each callback changes `poked`, the drain it starts
             // reruns this effect, and that run defers the next callback.
             create_effect([&] {
                 if (poked.get() == 0) return;
                 defer_to_turn_end([&] {
                     if (!keep_going) return;
                     ++calls;
                     poked.update([](int& value) { ++value; });
                     drain_effects();
                 });
             });
         }},
    };
    return work;
}

// Traced with the limit of 8: the first drain sees 1 and its turn-end work writes 2, the second
// sees 2 and writes 3, and so on until the eighth sees 8 and writes 9. No ninth drain is nested,
// so 9 stays unseen until the next turn.
TEST(DrainReentry, TurnEndWorkThatKeepsDrainingStopsAtTheNestingLimitWithAWarning) {
    for (const RunawayWork& work : runaway_work()) {
        run_fresh([&] {
            SCOPED_TRACE(work.name);
            log::Capture capture;
            Signal<int> poked{0};
            std::vector<int> seen;
            create_effect([&] { seen.push_back(poked.get()); });
            bool keep_going = true;
            int calls = 0;
            work.install(poked, keep_going, calls);
            poked.set(1);
            drain_effects();
            EXPECT_EQ(calls, nesting_limit) << "one call in each drain of the nest";
            EXPECT_EQ(capture.messages("kuv_reactive"), std::vector<std::string>{nesting_warning});
            EXPECT_EQ(seen.back(), nesting_limit) << "the last write waits for the next turn";
            // Read after the whole nest has unwound: the markers of a running drain must be back
            // to rest, while the queue and the request for a drain must survive.
            EXPECT_TRUE(inspect([](ReactiveRuntime& runtime) {
                return !runtime.draining && runtime.round_ends_running == 0 && !runtime.runaway_nesting &&
                       !runtime.pending.empty() && runtime.flush_scheduled;
            })) << "the rest is queued, and a drain scheduled for it";

            // The installed work reads this variable by reference, so it returns early in the next
            // drain and no second warning is logged.
            keep_going = false;
            drain_effects();
            EXPECT_EQ(seen.back(), nesting_limit + 1) << "the next turn runs what was deferred";
            EXPECT_EQ(capture.messages("kuv_reactive").size(), 1u);
        });
    }
}

// Where a throw leaves a drain from; `arm` makes the next drain throw there.
struct ThrowPlace {
    const char* name;
    std::function<void(Signal<int>& trigger)> arm;
};

// Each `arm` leaves its throw waiting for `trigger` to become 1. The test writes that value once
// and never changes it again, so the effects armed here do not rerun and throw in the later
// drains.
const std::vector<ThrowPlace>& throw_places() {
    static const std::vector<ThrowPlace> places{
        {"an effect body",
         [](Signal<int>& trigger) {
             create_effect([&] {
                 if (trigger.get() == 1) throw Panic("failed");
             });
         }},
        {"a cleanup of an effect",
         [](Signal<int>& trigger) {
             const Effect effect = create_effect([&] { trigger.get(); });
             // The cleanup is put straight into the effect's node after its first run. Cleanups
             // run before the next run, so the throw comes before the body starts again.
             inspect([&](ReactiveRuntime& runtime) {
                 runtime.nodes.at(effect.key()).cleanups.push_back([] { throw Panic("failed"); });
             });
         }},
        {"a turn-end callback",
         [](Signal<int>& trigger) {
             create_effect([&] {
                 if (trigger.get() == 1) defer_to_turn_end([] { throw Panic("failed"); });
             });
         }},
        {"a turn hook",
         [](Signal<int>& trigger) {
             // Hooks run in every drain and `trigger` stays 1, so without `thrown` the later
             // drains would throw too. The value is tested first, so a drain before the write does
             // not use up the single throw.
             add_turn_hook([&trigger, thrown = false]() mutable {
                 if (trigger.get_untracked() == 1 && !std::exchange(thrown, true)) throw Panic("failed");
             });
         }},
        {"a drain nested in a turn hook",
         [](Signal<int>& trigger) {
             Signal<int> inner{0};
             create_effect([&, inner] {
                 if (inner.get() == 1) throw Panic("failed");
             });
             // `inner` is captured by value because it is local to `arm`, which returns before any
             // drain. It is set to 1 before the nested drain, so when the hook is called again
             // after the throw it returns early.
             add_turn_hook([&, inner] {
                 if (trigger.get_untracked() != 1 || inner.get_untracked() == 1) return;
                 inner.set(1);
                 drain_effects();
             });
         }},
    };
    return places;
}

TEST(DrainReentry, AThrowLeavingADrainLeavesTheNextWriteToDrain) {
    for (const ThrowPlace& place : throw_places()) {
        run_fresh([&] {
            SCOPED_TRACE(place.name);
            Signal<int> trigger{0};
            Signal<int> watched{0};
            std::vector<int> seen;
            // Of priority 2, so it runs last in a round and its run is
            // dropped when an effect before it throws.
            Signal<int> later{0};
            create_effect([&] { seen.push_back(later.get()); }, 2);
            place.arm(trigger);
            create_effect([&] { seen.push_back(watched.get()); });
            seen.clear();
            int flushes = 0;
            install_flush_scheduler([&] { ++flushes; });
            // Both writes are queued before the one drain at the batch's end, so `later` already
            // has a run waiting when the throw happens.
            EXPECT_THROW(batch([&] {
                             trigger.set(1);
                             later.set(-1);
                         }),
                         Panic)
                << "the drain at the batch's end";
            EXPECT_FALSE(draining_or_scheduled());

            // Counting restarts so that the 1 expected below belongs to the write of `watched`
            // alone.
            flushes = 0;
            watched.set(5);
            EXPECT_EQ(flushes, 1) << "the write asks for a drain";
            drain_effects();
            // Searches for the value instead of comparing the whole list, because what else was
            // recorded depends on the place: a hook throws after the effects have run, an effect
            // body before the later ones.
            EXPECT_TRUE(std::ranges::find(seen, 5) != seen.end()) << "and the drain runs";
            later.set(6);
            drain_effects();
            EXPECT_TRUE(std::ranges::find(seen, 6) != seen.end()) << "an effect the throw dropped runs again";
        });
    }
}

} // namespace
} // namespace kuv
