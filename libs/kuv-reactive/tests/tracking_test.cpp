/*
 * Checks the graph that reads build between signals, memos, effects and triggers, and how often
 * and in what order writes make computations run again. A test builds its nodes inside run_fresh,
 * writes, and then either drains the queued effects or reads a memo, which brings that memo up to
 * date on the spot. The graph is examined through inspect, which passes in the runtime; an edge is
 * stored at both ends, as a source of the reader and a subscriber of the node read. Effects and
 * memos compute once when created, so run counts start at 1.
 */
#include "reactive_test_support.hpp"

#include <kuv/reactive/reactive.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using testing::inspect;
using testing::run_fresh;

// Copies the keys in edge order, so callers can compare the order of reads as well as the set, and
// the result does not point into the runtime.
std::vector<ReactiveKey> sources_of(ReactiveKey key) {
    return inspect([&](ReactiveRuntime& runtime) {
        std::vector<ReactiveKey> keys;
        for (const Edge& edge : runtime.nodes.at(key).sources) keys.push_back(edge.node);
        return keys;
    });
}
std::vector<ReactiveKey> subscribers_of(ReactiveKey key) {
    return inspect([&](ReactiveRuntime& runtime) {
        std::vector<ReactiveKey> keys;
        for (const Edge& edge : runtime.nodes.at(key).subscribers) keys.push_back(edge.node);
        return keys;
    });
}
NodeState state_of(ReactiveKey key) {
    return inspect([&](ReactiveRuntime& runtime) { return runtime.nodes.at(key).state; });
}

TEST(Tracking, ReadsRecordOneEdgeOnlyInsideATrackingObserver) {
    run_fresh([] {
        Signal<int> read_twice{0};
        Signal<int> read_untracked{0};
        Signal<int> read_outside{0};
        read_outside.get();  // no observer: nothing recorded
        Effect effect = create_effect([&] {
            read_twice.get();
            read_twice.with([](const int&) {});
            read_untracked.get_untracked();
            untracked([&] { read_untracked.get(); });
        });
        // Comparing with a one-element vector also checks the count: the get and the with of
        // `read_twice` share one edge.
        EXPECT_EQ(sources_of(effect.key()), std::vector{read_twice.key()});
        EXPECT_EQ(subscribers_of(read_twice.key()), std::vector{effect.key()});
        EXPECT_TRUE(subscribers_of(read_untracked.key()).empty());
        EXPECT_TRUE(subscribers_of(read_outside.key()).empty());
    });
}

// A read stamped with the current run, or a read of an earlier run's source
// outside any run, records nothing more, in the first run and in re-runs.
TEST(Tracking, SourcesReadAgainInTheRunOrOutsideAnyRunKeepTheirEdges) {
    run_fresh([] {
        Signal<int> often{0};
        Signal<int> once{0};
        int runs = 0;
        Effect reader = create_effect([&] {
            ++runs;
            often.get();
            often.get();
            once.get();
            often.with([](const int&) {});
        });
        // Reads `often` in an untracked block inside a tracking run, so neither its creation nor
        // the writes below may link it.
        Effect other = create_effect([&] { untracked([&] { often.get(); }); });
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(often.get(), round);  // outside any run, after a run stamped it
            EXPECT_EQ(sources_of(reader.key()), (std::vector{often.key(), once.key()}));
            EXPECT_EQ(subscribers_of(often.key()), std::vector{reader.key()});
            EXPECT_EQ(subscribers_of(once.key()), std::vector{reader.key()});
            EXPECT_TRUE(sources_of(other.key()).empty());
            // The creation run accounts for 1 in round 0, and each drained write adds one more: 2
            // in round 1, 3 in round 2.
            EXPECT_EQ(runs, round + 1);
            often.set(round + 1);
            drain_effects();
        }
    });
}

TEST(Tracking, RepeatedReadAfterANestedObserverReadItIsStillOneEdge) {
    run_fresh([] {
        Signal<int> shared{0};
        Effect inner;
        Effect outer = create_effect([&] {
            shared.get();
            // The inner run reads `shared` between two reads of the outer run, so the latest
            // reader of `shared` is no longer the outer effect when it reads again. The outer
            // effect must still recognise the edge it already has.
            inner = create_effect([&] { shared.get(); });
            shared.get();
        });
        EXPECT_EQ(sources_of(outer.key()), std::vector{shared.key()});
        EXPECT_EQ(sources_of(inner.key()), std::vector{shared.key()});
        EXPECT_EQ(subscribers_of(shared.key()).size(), 2u);
    });
}

TEST(Tracking, NodeReadingItselfRecordsNothing) {
    run_fresh([] {
        Signal<int> signal{0};
        inspect([&](ReactiveRuntime& runtime) {
            // Pushing the signal's own key makes reader and source the same node, and track must
            // then add no edge. The pop keeps the observer stack balanced for whatever runs next.
            runtime.push_observer(signal.key());
            runtime.track(signal.key());
            runtime.pop_observer();
            EXPECT_TRUE(runtime.nodes.at(signal.key()).sources.empty());
        });
    });
}

TEST(Tracking, ReRunRebuildsTheEdgesAndKeepsBothSidesConsistent) {
    run_fresh([] {
        Signal<bool> which{true};
        std::vector<Signal<int>> values;
        for (int i = 0; i < 5; ++i) values.emplace_back(i);
        std::vector<Effect> effects;
        for (int e = 0; e < 4; ++e) {
            // While `which` is true, effect e reads the values whose index has the parity of e;
            // afterwards it reads the others. Effect 0 goes from 0, 2, 4 to 1, 3, and effect 1 the
            // other way round, so the re-run changes the whole set of values read.
            effects.push_back(create_effect([&, e] {
                for (int i = 0; i < 5; ++i) {
                    if ((i + e) % 2 == (which.get() ? 0 : 1)) values[static_cast<std::size_t>(i)].get();
                }
            }));
        }
        which.set(false);
        drain_effects();
        inspect([&](ReactiveRuntime& runtime) {
            for (const Effect& effect : effects) {
                const auto& sources = runtime.nodes.at(effect.key()).sources;
                for (std::size_t i = 0; i < sources.size(); ++i) {
                    // An edge's position is the index of its counterpart in the other node's list.
                    // Following it there and back must end at the same effect and the same index,
                    // or a later unlink would remove the wrong entry.
                    const Edge back = runtime.nodes.at(sources[i].node).subscribers.at(sources[i].position);
                    EXPECT_EQ(back.node, effect.key());
                    EXPECT_EQ(back.position, i);
                }
            }
            for (const Signal<int>& value : values) {
                // Of the four effects two have each parity, so a value has exactly two readers; a
                // third would be an edge left from the first run.
                EXPECT_EQ(runtime.nodes.at(value.key()).subscribers.size(), 2u);
            }
        });
    });
}

TEST(Tracking, ClearSourcesUnlinksAndHandsBackTheCleanups) {
    run_fresh([] {
        Signal<int> a{0};
        Signal<int> b{0};
        Effect first = create_effect([&] { a.get(); });
        Effect second = create_effect([&] {
            a.get();
            b.get();
        });
        Effect third = create_effect([&] { a.get(); });
        int cleaned = 0;
        std::vector<CleanupCallback> cleanups = inspect([&](ReactiveRuntime& runtime) {
            // The cleanup is planted in the node directly, so the test can tell handing it back
            // from running it: the count stays 0 after clear_sources and becomes 1 only through
            // run_cleanups.
            runtime.nodes.at(second.key()).cleanups.push_back([&] { ++cleaned; });
            return runtime.clear_sources(second.key());
        });
        EXPECT_EQ(cleaned, 0);
        run_cleanups(cleanups);
        EXPECT_EQ(cleaned, 1);
        EXPECT_TRUE(sources_of(second.key()).empty());
        // The last subscriber moved into the hole.
        EXPECT_EQ(subscribers_of(a.key()), (std::vector{first.key(), third.key()}));
        EXPECT_TRUE(subscribers_of(b.key()).empty());
    });
}

// Both ends of every edge of `observer` name each other.
void expect_edges_consistent(ReactiveKey observer) {
    inspect([&](ReactiveRuntime& runtime) {
        const auto& sources = runtime.nodes.at(observer).sources;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const Edge back = runtime.nodes.at(sources[i].node).subscribers.at(sources[i].position);
            EXPECT_EQ(back.node, observer);
            EXPECT_EQ(back.position, i);
        }
    });
}

TEST(Tracking, ReRunsReadingTheSameSourcesKeepTheReadersInOrderAndRunInCreationOrder) {
    run_fresh([] {
        Signal<int> source{0};
        std::vector<int> ran;
        std::vector<Effect> effects;
        for (int e = 0; e < 4; ++e) {
            effects.push_back(create_effect([&, e] {
                source.get();
                ran.push_back(e);
            }));
        }
        // Taken after the creation runs as the reference order; the rounds below must leave the
        // list exactly like this.
        const std::vector<ReactiveKey> readers = subscribers_of(source.key());
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            ran.clear();
            source.set(round);
            // Looked at between the write and the drain, while the effects are still queued: the
            // write itself must have queued them in creation order.
            inspect([](ReactiveRuntime& runtime) { EXPECT_TRUE(runtime.pending_in_order); });
            drain_effects();
            EXPECT_EQ(ran, (std::vector{0, 1, 2, 3}));
            // A re-run that reads the same source keeps its place in the subscriber list.
            // Unlinking and appending again could shuffle the readers, and with them the order of
            // the next round.
            EXPECT_EQ(subscribers_of(source.key()), readers);
        }
    });
}

TEST(Tracking, AWriteBeforeTheRunReadsItsSourceAgainDoesNotQueueTheRunningEffect) {
    run_fresh([] {
        Signal<int> input{0};
        Signal<int> output{0};
        int runs = 0;
        Effect effect = create_effect([&] {
            ++runs;
            // In the second run the effect still has its edge to `output` from the first run, but
            // has not read it again when it writes 2. That old edge must not queue the effect, or
            // it would run a third time.
            output.set(input.get() * 2);
            output.get();
        });
        input.set(1);
        drain_effects();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(output.get_untracked(), 2);
        EXPECT_EQ(sources_of(effect.key()), (std::vector{input.key(), output.key()}));
        // A write after the run read it again does queue the effect.
        output.set(7);
        drain_effects();
        EXPECT_EQ(runs, 3);
    });
}

TEST(Tracking, SourcesReadInAnotherOrderOrNoLongerReadAreRelinkedConsistently) {
    run_fresh([] {
        std::vector<Signal<int>> values;
        for (int i = 0; i < 4; ++i) values.emplace_back(i);
        Signal<int> shape{0};
        Owner inner = create_owner();
        Signal<int> doomed = create_signal(inner, 0);
        // Starting from all four values, the re-runs reorder them and drop value 2, then drop 0
        // and 1 and pick 2 up again, and finally read all four in a mixed order.
        const std::vector<std::vector<std::size_t>> orders{{0, 1, 2, 3}, {3, 1, 0}, {2, 3}, {1, 2, 0, 3}};
        Effect effect = create_effect([&] {
            const auto& order = orders[static_cast<std::size_t>(shape.get())];
            for (std::size_t n = 0; n < order.size(); ++n) {
                values[order[n]].get();
                // Disposing a source this run has read leaves the other edges sound.
                if (&order == &orders.back() && n == 0) {
                    doomed.get();
                    dispose_owner(inner);
                }
            }
        });
        for (int which = 1; which < 4; ++which) {
            SCOPED_TRACE(which);
            shape.set(which);
            drain_effects();
            // The effect reads `shape` before any value, so it heads the list. `doomed` is never
            // expected: the last order reads it but disposes it within the same run.
            std::vector<ReactiveKey> expected{shape.key()};
            for (std::size_t i : orders[static_cast<std::size_t>(which)]) expected.push_back(values[i].key());
            EXPECT_EQ(sources_of(effect.key()), expected);
            expect_edges_consistent(effect.key());
        }
        // The last order reads all four values, so each must end with exactly one subscriber,
        // including those dropped and picked up on the way.
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(subscribers_of(values[i].key()), std::vector{effect.key()});
        }
    });
}

TEST(Tracking, SourcesLeftUnreadAfterNestedRunsAreUnlinkedWhenTheRunEnds) {
    run_fresh([] {
        Signal<int> first{0};
        Signal<int> second{0};
        Signal<int> third{0};
        Signal<bool> wide{true};
        Memo<int> doubled([&] { return 2 * first.get(); });
        int runs = 0;
        Effect effect = create_effect([&] {
            ++runs;
            first.get();
            // Nested runs between the reads: an untracked read, then a memo
            // that recomputes inside this run.
            untracked([&] { return third.get(); });
            // In the re-run `first` has changed from 0 to 1, so `doubled` has to be recomputed
            // with its own reads. The outer run's record of how far it has matched its old sources
            // must survive that.
            doubled.get();
            if (wide.get()) {
                second.get();
                third.get();
            }
        });
        EXPECT_EQ(sources_of(effect.key()),
                  (std::vector{first.key(), doubled.key(), wide.key(), second.key(), third.key()}));
        // Both writes lead to a single re-run. The batch runs the queued effect as it ends, which
        // is why no drain comes before the count is checked.
        batch([&] {
            wide.set(false);
            first.set(1);
        });
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(sources_of(effect.key()), (std::vector{first.key(), doubled.key(), wide.key()}));
        expect_edges_consistent(effect.key());
        EXPECT_TRUE(subscribers_of(second.key()).empty());
        EXPECT_TRUE(subscribers_of(third.key()).empty());
        // Writes to the two dropped signals must not wake the effect. For `third` this also shows
        // that the untracked read in the re-run did not keep the old edge.
        second.set(1);
        third.set(1);
        drain_effects();
        EXPECT_EQ(runs, 2);
    });
}

TEST(Tracking, RepeatedWritesQueueADependentEffectOnce) {
    run_fresh([] {
        Signal<int> a{0};
        int runs = 0;
        Effect effect = create_effect([&] {
            a.get();
            ++runs;
        });
        a.set(1);
        a.set(2);
        a.set(3);
        // The queue must be examined before the drain: three writes leave one entry in it, and the
        // node's queued flag is set.
        inspect([&](ReactiveRuntime& runtime) {
            EXPECT_EQ(runtime.pending, std::vector{effect.key()});
            EXPECT_TRUE(runtime.nodes.at(effect.key()).queued);
        });
        drain_effects();
        EXPECT_EQ(runs, 2);
    });
}

// Effects nested `depth` deep: each one's first run creates the next, then
// reads a signal of its own, so every read comes after deeper runs ended.
// The innermost one's first run calls `innermost`.
struct NestedEffects {
    std::vector<Signal<int>> signals;
    std::vector<Effect> effects;
    std::vector<int> runs;
};

void create_nested(NestedEffects& nested, std::size_t level, std::size_t depth, const std::function<void()>& innermost) {
    // `first` belongs to the closure and survives between runs, hence the mutable lambda. The
    // exchange yields true once, so a re-run of this level only reads its signal and does not
    // build the deeper levels again.
    nested.effects[level] = create_effect([&nested, level, depth, innermost, first = true]() mutable {
        ++nested.runs[level];
        if (std::exchange(first, false)) {
            if (level + 1 < depth)
                create_nested(nested, level + 1, depth, innermost);
            else
                innermost();
        }
        nested.signals[level].get();
    });
}

NestedEffects nest_effects(std::size_t depth, const std::function<void()>& innermost = [] {}) {
    NestedEffects nested;
    for (std::size_t level = 0; level < depth; ++level) nested.signals.emplace_back(0);
    // The vectors get their full size before level 0 starts, because deeper levels index them
    // while the outer ones are still running. An effect's slot is assigned only after its first
    // run, and so all the levels below it, have finished.
    nested.effects.resize(depth);
    nested.runs.resize(depth);
    create_nested(nested, 0, depth, innermost);
    return nested;
}

TEST(Tracking, RunsNestedFarDeeperThanUsualRecordTheirReadsOnTheirOwnObserver) {
    run_fresh([] {
        constexpr std::size_t depth = 150;
        NestedEffects nested = nest_effects(depth);
        for (std::size_t level = 0; level < depth; ++level) {
            SCOPED_TRACE(level);
            // A level reads its signal after the run nested in it has ended, so this single source
            // shows that the observer was restored correctly on the way out.
            EXPECT_EQ(sources_of(nested.effects[level].key()), std::vector{nested.signals[level].key()});
        }
        // Writes to the innermost level and to one in the middle. Level 7 runs again without
        // recreating level 8, so only these two counts rise to 2 and the rest stay at 1.
        nested.signals[depth - 1].set(1);
        nested.signals[7].set(1);
        drain_effects();
        std::vector<int> expected(depth, 1);
        expected[depth - 1] = expected[7] = 2;
        EXPECT_EQ(nested.runs, expected);
        EXPECT_TRUE(inspect([](ReactiveRuntime& runtime) { return runtime.observers.empty(); }));
    });
}

TEST(Tracking, AThrowFromADeeplyNestedRunEndsEveryRunItLeaves) {
    run_fresh([] {
        constexpr std::size_t depth = 150;
        // The throw starts in the innermost creation run and passes out through all 150 before any
        // of them has read its signal.
        EXPECT_THROW(nest_effects(depth, [] { throw std::runtime_error("innermost"); }), std::runtime_error);
        EXPECT_TRUE(inspect([](ReactiveRuntime& runtime) { return runtime.observers.empty(); }));
        Signal<int> source{0};
        int runs = 0;
        // A fresh effect must still be tracked and queued normally after the throw: one run on
        // creation and one after the write.
        create_effect([&] {
            source.get();
            ++runs;
        });
        source.set(1);
        drain_effects();
        EXPECT_EQ(runs, 2);
    });
}

TEST(Memo, ChainMarksTheMemoDirtyAndTheEffectCheck) {
    run_fresh([] {
        Signal<int> source{1};
        Memo<int> doubled{[&] { return source.get() * 2; }};
        std::vector<int> seen;
        Effect effect = create_effect([&] { seen.push_back(doubled.get()); });
        // The write only marks nodes. The memo reads the source directly and is known to be stale;
        // the effect depends on it through the memo, so it must first check whether the memo's
        // value really changes.
        source.set(2);
        EXPECT_EQ(state_of(doubled.key()), NodeState::Dirty);
        EXPECT_EQ(state_of(effect.key()), NodeState::Check);
        EXPECT_EQ(inspect([](ReactiveRuntime& runtime) { return runtime.pending.size(); }), 1u);
        drain_effects();
        EXPECT_EQ(seen, (std::vector{2, 4}));
    });
}

TEST(Memo, EqualValueKeepsTheCellAndLeavesTheEffectUnrun) {
    run_fresh([] {
        Signal<int> source{1};
        Memo<bool> positive{[&] { return source.get() > 0; }};
        int runs = 0;
        Effect effect = create_effect([&] {
            positive.get();
            ++runs;
        });
        const std::uint64_t stamp =
            inspect([&](ReactiveRuntime& runtime) { return runtime.nodes.at(positive.key()).changed_at; });
        // Going from 1 to 5 leaves `positive` true. The memo recomputes to an equal value, its
        // changed_at stamp stays, and the effect's check ends in Clean without a run. The later
        // write of -1 flips it to false and the effect runs.
        source.set(5);
        drain_effects();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(state_of(effect.key()), NodeState::Clean);
        EXPECT_EQ(inspect([&](ReactiveRuntime& runtime) { return runtime.nodes.at(positive.key()).changed_at; }),
                  stamp);
        source.set(-1);
        drain_effects();
        EXPECT_EQ(runs, 2);
    });
}

TEST(Memo, RecomputeRefillsTheCellItReplacedBefore) {
    run_fresh([] {
        Signal<int> source{1};
        Memo<int> doubled{[&] { return source.get() * 2; }};
        // Gives the address of the cell holding the current value, which is only compared, to tell
        // the memo's cells apart.
        auto stored = [&] { return inspect([&](ReactiveRuntime& runtime) { return runtime.head(doubled.key()).cell.get(); }); };
        const detail::ValueCell* first = stored();
        source.set(2);
        // This recompute puts 4 in another cell and keeps the replaced one, which held 2, as a
        // spare. The recompute to 6 then goes back into that first cell, so the two take turns.
        EXPECT_EQ(doubled.get(), 4);
        EXPECT_NE(stored(), first);
        source.set(3);
        EXPECT_EQ(doubled.get(), 6);
        EXPECT_EQ(stored(), first) << "the replaced cell was refilled";
        source.set(3);
        EXPECT_EQ(doubled.get(), 6);
    });
}

TEST(Memo, ValueStillBeingReadIsNeverRefilled) {
    run_fresh([] {
        Signal<int> source{1};
        Memo<int> doubled{[&] { return source.get() * 2; }};
        // `old_value` refers into the memo's cell during the whole callback. With two cells taking
        // turns, the second recompute would land in that cell and turn the 2 into 6, so a cell
        // still being read must not be reused.
        doubled.with([&](const int& old_value) {
            for (int next = 2; next <= 4; ++next) {
                source.set(next);
                EXPECT_EQ(doubled.get(), next * 2);
            }
            EXPECT_EQ(old_value, 2);
        });
        source.set(5);
        EXPECT_EQ(doubled.get(), 10);
    });
}

TEST(Memo, ValueOwningMemoryKeepsNoSpareCell) {
    run_fresh([] {
        Signal<int> source{1};
        // Sixty-four characters are more than the usual small-string buffers hold, so the value
        // owns heap memory.
        Memo<std::string> text{[&] { return std::string(64, static_cast<char>('a' + source.get())); }};
        for (int next = 2; next <= 3; ++next) {
            source.set(next);
            EXPECT_EQ(text.get(), std::string(64, static_cast<char>('a' + next)));
        }
        // Checked after two recomputes, when a memo of plain ints would have a replaced cell
        // waiting; here that cell would keep an outdated string's memory alive.
        EXPECT_FALSE(inspect([&](ReactiveRuntime& runtime) { return bool(runtime.nodes.at(text.key()).spare_cell); }));
    });
}

TEST(Memo, ChainedMemosAreReadUpToDateAndRecomputeOnlyPastAChange) {
    run_fresh([] {
        Signal<int> source{1};
        int sign_runs = 0;
        int label_runs = 0;
        Memo<bool> positive{[&] {
            ++sign_runs;
            return source.get() > 0;
        }};
        Memo<int> label{[&] {
            ++label_runs;
            return positive.get() ? 1 : -1;
        }};
        struct Step {
            int write;
            int label;
            int sign_runs;
            int label_runs;
        };
        // Both counts start at 1 from construction. Writing 5 recomputes the sign, still true, so
        // the label count stays 1; -1 flips it and both rise; -4 raises only the sign count; 2
        // flips it back and both rise, to 5 and 3.
        for (const Step& step : {Step{5, 1, 2, 1}, Step{-1, -1, 3, 2}, Step{-4, -1, 4, 2}, Step{2, 1, 5, 3}}) {
            SCOPED_TRACE(step.write);
            source.set(step.write);
            EXPECT_EQ(label.get(), step.label);
            // The second read finds the chain up to date and must leave both counts alone.
            EXPECT_EQ(label.get(), step.label);
            EXPECT_EQ(sign_runs, step.sign_runs);
            EXPECT_EQ(label_runs, step.label_runs);
        }
    });
}

// A memo's check refreshes every source, in order, before it recomputes,
// even sources past the first changed one and sources the recompute will not
// read; an effect's check stops at the first changed source and runs.
TEST(Memo, CheckBringsEverySourceUpToDateBeforeTheMemoRecomputes) {
    run_fresh([] {
        Signal<int> source{0};
        std::vector<std::string> computed;
        Memo<int> first{[&] {
            computed.push_back("first");
            return source.get() + 1;
        }};
        Memo<int> second{[&] {
            computed.push_back("second");
            return source.get() * 2;
        }};
        struct Reader {
            const char* name;
            std::function<int()> compute;
        };
        const Reader readers[] = {
            {"reads both", [&] { return first.get() + second.get(); }},
            {"reads the second only while the first is 1", [&] { return first.get() == 1 ? second.get() : 0; }},
        };
        for (const Reader& reader : readers) {
            SCOPED_TRACE(reader.name);
            Memo<int> combined{[&] {
                computed.push_back("combined");
                return reader.compute();
            }};
            // The second reader is built while `source` is still 1 and `first` is 2, so it starts
            // without `second` as a source. Going back to 0 makes `first` 1, and the read links
            // both before the log is cleared.
            source.set(0);
            combined.get();
            computed.clear();
            source.set(1);
            combined.get();
            // For the second reader `first` has just become 2, so its recompute does not read
            // `second`. That "second" is still logged, and ahead of "combined", shows that the
            // check refreshed it.
            EXPECT_EQ(computed, (std::vector<std::string>{"first", "second", "combined"}));
        }

        create_effect([&] {
            computed.push_back("effect");
            first.get();
            second.get();
        });
        computed.clear();
        source.set(2);
        drain_effects();
        // The effect's check stops once `first` has changed, so "effect" is logged next; `second`
        // is recomputed only when the running effect reads it.
        EXPECT_EQ(computed, (std::vector<std::string>{"first", "effect", "second"}));
    });
}

// A chain of memos is walked in a loop, not by nested calls: a chain longer
// than the thread's stack could hold calls for is brought up to date, both
// through an effect's check and through a read of its end.
TEST(Memo, ChainLongerThanTheStackHoldsIsBroughtUpToDate) {
    run_fresh([] {
        constexpr int length = 100'000;
        Signal<int> source{0};
        std::vector<std::unique_ptr<Memo<int>>> links;
        links.reserve(length);
        links.push_back(std::make_unique<Memo<int>>([&] { return source.get() + 1; }));
        for (int i = 1; i < length; ++i) {
            // The next link captures the memo itself by reference. The unique_ptr keeps it at a
            // fixed address, whatever happens to the vector.
            const Memo<int>& previous = *links.back();
            links.push_back(std::make_unique<Memo<int>>([&previous] { return previous.get() + 1; }));
        }
        int seen = 0;
        create_effect([&] { seen = links.back()->get(); });
        source.set(1);
        drain_effects();
        // The first link adds 1 to the source and each further link adds 1, so the end is the
        // source plus `length`: 100,001 for a source of 1.
        EXPECT_EQ(seen, length + 1);
        source.set(2);
        // No drain precedes this read, so the read itself has to bring the whole chain up to date.
        EXPECT_EQ(links.back()->get(), length + 2);
    });
}

// A computation that throws in the middle of a chain ends its run and the
// check: the throw reaches the reader, and a later read brings the chain up
// to date again.
TEST(Memo, ThrowInsideAChainEndsTheCheckAndLeavesTheChainUsable) {
    run_fresh([] {
        Signal<int> source{0};
        Memo<int> first{[&] { return source.get() + 1; }};
        Memo<int> middle{[&] {
            const int value = first.get();
            if (value == 2) throw std::runtime_error("middle");
            return value * 10;
        }};
        Memo<int> last{[&] { return middle.get() + 1; }};
        const auto no_check_left = [] {
            // A check or run that was left by a throw must not stay on either stack, where later
            // reads would find it.
            return inspect([](ReactiveRuntime& runtime) {
                return runtime.check_frames.empty() && runtime.observers.empty();
            });
        };
        // With source 0 the chain gives 1, 10, 11. Source 1 makes `first` 2, on which `middle`
        // throws; source 2 makes it 3, so `middle` is 30 and `last` 31.
        EXPECT_EQ(last.get(), 11);
        source.set(1);
        EXPECT_THROW(last.get(), std::runtime_error);
        EXPECT_TRUE(no_check_left());
        source.set(2);
        EXPECT_EQ(last.get(), 31);
        EXPECT_TRUE(no_check_left());
    });
}

// The observer is gone: its tracked reads meet its stale key, also of a
// source it read before. Untracked reads still answer.
TEST(Tracking, ReadsOfAnEffectThatDisposedItsOwnOwnerMeetItsStaleKey) {
    struct Read {
        const char* name;
        std::string expected;
        std::function<void(Signal<int>& read_before, Signal<int>& not_read)> read;
    };
    const Read reads[] = {
        {"a source it read before", "kuv-reactive: invalid arena key",
         [](Signal<int>& read_before, Signal<int>&) { read_before.get(); }},
        {"a source it had not read", "kuv-reactive: invalid arena key",
         [](Signal<int>&, Signal<int>& not_read) { not_read.get(); }},
        {"try_with of a source it read before", "kuv-reactive: invalid arena key",
         [](Signal<int>& read_before, Signal<int>&) { read_before.try_with([](int) {}); }},
        {"an untracked read", "<no panic>", [](Signal<int>& read_before, Signal<int>&) { read_before.get_untracked(); }},
    };
    for (const Read& read : reads) {
        run_fresh([&] {
            SCOPED_TRACE(read.name);
            Signal<int> source{0};
            Signal<int> other{0};
            Owner owner = create_owner();
            std::string message;
            with_owner(owner, [&] {
                create_effect([&, owner] {
                    // The creation run sees 0 and stops here, having linked `source`. Only the
                    // re-run with 1 goes on, so the disposal happens in a run whose effect already
                    // had a source.
                    if (source.get() != 1) return;
                    dispose_owner(owner);
                    // The panic is turned into text inside the run, so the effect's closure
                    // returns normally and the message can be compared after the drain.
                    message = testing::panic_message([&] { read.read(source, other); });
                });
            });
            source.set(1);
            drain_effects();
            EXPECT_EQ(message, read.expected);
        });
    }
}

TEST(Memo, ComputeThatDisposesItsOwnerKeepsItsClosureUntilItReturns) {
    run_fresh([] {
        int live = 0;
        Signal<int> source{1};
        Owner owner = create_owner();
        std::vector<int> seen;
        // The memo is created under `owner` but its handle is passed out, so it can still be read
        // once the owner, and the memo's node with it, is disposed.
        const Memo<int> memo = with_owner(owner, [&] {
            return Memo<int>{[&, owner, counted = testing::Counted(live)] {
                const int value = source.get();
                if (value == 2) dispose_owner(owner);
                // The closure is still alive here: the sanitizer sees any use after its release.
                seen.push_back(value);
                return value;
            }};
        });
        EXPECT_EQ(live, 1);
        source.set(2);
        // The recompute for 2 disposes the memo's own node, so the reader gets a panic instead of
        // the value. Searching from position 0 tests only the start of the message.
        EXPECT_EQ(testing::panic_message([&] { memo.get(); }).rfind("kuv-reactive: read of disposed Signal", 0), 0u);
        EXPECT_EQ(seen, (std::vector{1, 2}));
        // The closure is released once the compute has returned; `seen` already holds the 2 it
        // recorded after the disposal.
        EXPECT_EQ(live, 0);
    });
}

TEST(Memo, ComputeReadingItsOwnMemoSeesTheLastValue) {
    run_fresh([] {
        Signal<int> source{1};
        std::optional<Memo<int>> memo;
        // The optional is still empty while emplace constructs the memo, so the first compute adds
        // 0 and gives 1. With source 10 the nested read answers that 1 and does not start the
        // compute again, giving 11.
        memo.emplace([&] { return source.get() + (memo ? memo->get() : 0); });
        EXPECT_EQ(memo->get(), 1);
        source.set(10);
        EXPECT_EQ(memo->get(), 11) << "the nested read answers the value before this run";
    });
}

TEST(Trigger, TenNotificationsRunTheDependentOnce) {
    run_fresh([] {
        Trigger changed;
        int runs = 0;
        create_effect([&] {
            changed.track();
            ++runs;
        });
        // No drain comes between the notifications, so they share one queued run; with the
        // creation run that makes 2.
        for (int i = 0; i < 10; ++i) changed.notify();
        drain_effects();
        EXPECT_EQ(runs, 2);
    });
}

TEST(Trigger, NotifyAfterDisposalDoesNothing) {
    run_fresh([] {
        Owner scope = create_owner();
        // The trigger handle is passed out of the scope so that it can still be notified after its
        // node is disposed.
        Trigger changed = with_owner(scope, [] { return Trigger(); });
        dispose_owner(scope);
        int scheduled = 0;
        // Installed after the disposal, so the counter sees only a flush that notify itself would
        // ask for.
        install_flush_scheduler([&] { ++scheduled; });
        changed.notify();
        EXPECT_EQ(scheduled, 0);
    });
}

} // namespace
} // namespace kuv
