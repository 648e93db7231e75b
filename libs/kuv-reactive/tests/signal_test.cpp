/*
 * Checks what reads and writes of signals do: when a write stamps and notifies, when a flush is
 * asked for, how batches, write guards and disposal change that, and how accessors forward to a
 * source signal. A write only queues the effects that read the signal; they run in drain_effects
 * or at the end of the outermost batch, so the cases write, drain and then compare run counts. An
 * effect also runs once when it is created, so those counts start at 1.
 */
#include "reactive_test_support.hpp"

#include <kuv/reactive/reactive.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

using testing::inspect;
using testing::panic_message;
using testing::run_fresh;

std::uint64_t changed_at(ReactiveKey key) {
    return inspect([&](ReactiveRuntime& runtime) { return runtime.nodes.at(key).changed_at; });
}
std::uint64_t clock_now() {
    return inspect([](ReactiveRuntime& runtime) { return runtime.clock; });
}

// Counts the effect runs that read `signal`.
template <class T>
std::shared_ptr<int> count_runs(Signal<T> signal) {
    // Shared between the closure and the caller, so the counter outlives an effect whose owner is
    // disposed.
    auto runs = std::make_shared<int>(0);
    create_effect([signal, runs] {
        signal.get();
        ++*runs;
    });
    return runs;
}

TEST(Signal, WritesStampAndNotifyAsTheirKindSays) {
    run_fresh([] {
        struct Case {
            const char* name;
            void (*write)(Signal<std::string>);
            bool notifies;
        };
        const Case cases[] = {
            {"set with an equal value", [](Signal<std::string> s) { s.set("same"); }, true},
            {"set_if_changed with an equal value", [](Signal<std::string> s) { s.set_if_changed("same"); }, false},
            {"set_if_changed with another value", [](Signal<std::string> s) { s.set_if_changed("other"); }, true},
            {"update that changes nothing", [](Signal<std::string> s) { s.update([](std::string&) {}); }, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Owner scope = create_owner();
            with_owner(scope, [&] {
                Signal<std::string> text{"same"};
                auto runs = count_runs(text);
                const std::uint64_t clock_before = clock_now();
                c.write(text);
                drain_effects();
                EXPECT_EQ(*runs, c.notifies ? 2 : 1);
                // A notifying write stamps the signal with the clock as it was and then advances
                // it: at clock c the stamp is c, the write moves the clock to c + 1 and the effect
                // run moves it to c + 2. A skipped write leaves the initial stamp of 0 and the
                // clock alone.
                EXPECT_EQ(changed_at(text.key()), c.notifies ? clock_before : 0u);
                // The effect run advanced the clock once more when it ran.
                EXPECT_EQ(clock_now(), clock_before + (c.notifies ? 2 : 0));
            });
            dispose_owner(scope);
        }
    });
}

TEST(Signal, SetIfChangedComparesByValue) {
    run_fresh([] {
        Signal<std::vector<int>> list{std::vector{1, 2}};
        auto runs = count_runs(list);
        list.set_if_changed({1, 2});
        drain_effects();
        EXPECT_EQ(*runs, 1);
        list.set_if_changed({1, 2, 3});
        drain_effects();
        EXPECT_EQ(*runs, 2);
        EXPECT_EQ(list.get_untracked().size(), 3u);
    });
}

TEST(Signal, FlushSchedulerIsCalledOncePerDrain) {
    run_fresh([] {
        int scheduled = 0;
        install_flush_scheduler([&] { ++scheduled; });
        Signal<int> a{0};
        Signal<int> b{0};
        // Ten writes, half to each signal, share one pending flush. No effect exists here, so the
        // request depends on the writes alone, and only a drain makes room for the next one.
        for (int i = 0; i < 10; ++i) (i % 2 ? a : b).set(i);
        EXPECT_EQ(scheduled, 1);
        drain_effects();
        a.set(1);
        EXPECT_EQ(scheduled, 2);
    });
}

TEST(Signal, WritesOfARunningDrainScheduleNoFlush) {
    run_fresh([] {
        Signal<int> source{0};
        Signal<int> echo{0};
        create_effect([&] { echo.set(source.get()); });
        // Settles the write to echo from the effect's first run; a flush still marked as scheduled
        // would keep the last write of this test from calling the scheduler.
        drain_effects();
        int scheduled = 0;
        install_flush_scheduler([&] { ++scheduled; });
        // The batch drains at its end with no flush scheduled; the effect's
        // write falls inside that drain.
        batch([&] { source.set(1); });
        EXPECT_EQ(echo.get_untracked(), 1);
        EXPECT_EQ(scheduled, 0);
        echo.set(2);
        EXPECT_EQ(scheduled, 1);
    });
}

TEST(Signal, WithoutASchedulerTheFirstWriteStillMarksTheFlushScheduled) {
    run_fresh([] {
        Signal<int> a{0};
        a.set(1);
        EXPECT_TRUE(inspect([](ReactiveRuntime& runtime) { return runtime.flush_scheduled; }));
        int scheduled = 0;
        install_flush_scheduler([&] { ++scheduled; });
        // The flush counts as scheduled since the first write, so a scheduler installed in between
        // is not called until a drain clears the mark.
        a.set(2);
        EXPECT_EQ(scheduled, 0);
        drain_effects();
        a.set(3);
        EXPECT_EQ(scheduled, 1);
    });
}

TEST(Signal, BatchDrainsOnceAtTheEndOfTheOutermostBatch) {
    run_fresh([] {
        int scheduled = 0;
        install_flush_scheduler([&] { ++scheduled; });
        Signal<int> a{0};
        auto runs = count_runs(a);
        batch([&] {
            a.set(1);
            batch([&] { a.set(2); });
            // The end of the inner batch only lowers the depth. All three writes together cost one
            // run, which takes the count from 1 to 2.
            EXPECT_EQ(*runs, 1);
            a.set(3);
        });
        EXPECT_EQ(*runs, 2);
        EXPECT_EQ(scheduled, 0);
        EXPECT_EQ(batch([] { return 7; }), 7);
    });
}

TEST(Signal, BatchThatThrowsLowersTheDepthAndDrainsNothing) {
    run_fresh([] {
        Signal<int> a{0};
        auto runs = count_runs(a);
        EXPECT_THROW(batch([&] {
                         a.set(1);
                         throw std::runtime_error("stop");
                     }),
                     std::runtime_error);
        // An unwinding batch leaves the queued effect unrun, while its depth still has to return
        // to 0 for later writes to count as unbatched.
        EXPECT_EQ(*runs, 1);
        EXPECT_EQ(inspect([](ReactiveRuntime& runtime) { return runtime.batch_depth; }), 0u);
    });
}

TEST(Signal, WriteGuardRefusesWritesDuringAReadOfTheSameSignal) {
    run_fresh([] {
        Signal<int> a{1};
        Signal<int> b{1};
        auto runs = count_runs(a);
        a.with([&](const int&) {
            EXPECT_EQ(panic_message([&] { a.set(5); }), testing::write_guard_message);
            // The guard covers only the signal being read, so a write to another one goes through.
            b.set(2);
        });
        // try_with guards like with, and update is refused like set. A refused write leaves no
        // queued run behind, so the count is still 1 after the drain.
        EXPECT_EQ(panic_message([&] { a.try_with([&](const int&) { a.update([](int& v) { ++v; }); }); }),
                  testing::write_guard_message);
        drain_effects();
        EXPECT_EQ(a.get_untracked(), 1);
        EXPECT_EQ(b.get_untracked(), 2);
        EXPECT_EQ(*runs, 1);
    });
}

TEST(Signal, AChangeRunsWithTheRuntimeTakenAndOneThatEndsInAThrowLeavesTheSignalWritable) {
    run_fresh([] {
        Signal<int> a{1};
        Signal<int> other{1};
        auto runs = count_runs(a);
        struct Case {
            const char* name;
            std::function<void(int&)> change;
            std::string message;
        };
        const Case cases[] = {
            {"a read in the change", [&](int&) { other.get(); }, testing::already_borrowed},
            {"a write in the change", [&](int&) { other.set(2); }, testing::already_borrowed},
            {"a change that throws after changing", [](int& v) {
                 // The change works on the value in place and nothing rolls it back, so the 9
                 // stays although the throw prevents the notification.
                 v = 9;
                 throw Panic("stop");
             },
             "stop"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(panic_message([&] { a.update(c.change); }), c.message);
            // Would run the effect if the failed update had queued it.
            drain_effects();
            // Nothing was notified; the signal is free to read and to write again.
            EXPECT_EQ(*runs, 1);
            EXPECT_EQ(other.get(), 1);
        }
        EXPECT_EQ(a.get_untracked(), 9);
        a.set(3);
        drain_effects();
        EXPECT_EQ(*runs, 2);
        EXPECT_EQ(a.get_untracked(), 3);
    });
}

TEST(Signal, DisposedSignalPanicsOnReadAndIgnoresWrites) {
    run_fresh([] {
        Owner scope = create_owner();
        const CreationSite site{"views/list.cpp", 12, 5};
        Signal<int> gone = with_owner(scope, [&] { return Signal<int>(1, site); });
        dispose_owner(scope);

        const std::string expected = testing::disposed_read_message(site);
        EXPECT_EQ(expected,
                  "kuv-reactive: read of disposed Signal created at views/list.cpp:12:5 (use try_with in closures that "
                  "can outlive their scope)");
        EXPECT_EQ(panic_message([&] { gone.get(); }), expected);
        EXPECT_EQ(panic_message([&] { gone.get_untracked(); }), expected);
        EXPECT_EQ(panic_message([&] { gone.with_untracked([](const int&) {}); }), expected);
        EXPECT_FALSE(gone.try_with([](const int& v) { return v; }).has_value());
        // Writes to a disposed signal return quietly: the closure given to update is not called
        // and no flush is marked as scheduled.
        gone.set(2);
        gone.update([](int&) { ADD_FAILURE() << "update of a disposed signal ran"; });
        EXPECT_EQ(inspect([](ReactiveRuntime& runtime) { return runtime.flush_scheduled; }), false);
    });
}

TEST(Signal, TryWithOfADisposedSignalInsideAnEffectRecordsNothing) {
    run_fresh([] {
        Owner scope = create_owner();
        Signal<int> gone = with_owner(scope, [] { return Signal<int>(1); });
        dispose_owner(scope);
        std::string panic;
        Effect effect = create_effect([&] {
            EXPECT_FALSE(gone.try_with([](const int& v) { return v; }));
            // The panic is caught inside the effect, so the effect finishes normally and its
            // source list can be inspected; neither failed read may add an entry.
            panic = panic_message([&] { gone.get(); });
        });
        EXPECT_EQ(panic, testing::disposed_read_message(gone.site()));
        EXPECT_TRUE(inspect([&](ReactiveRuntime& runtime) { return runtime.nodes.at(effect.key()).sources.empty(); }));
    });
}

TEST(Signal, ReadThatDisposesItsOwnerStillSeesTheValue) {
    run_fresh([] {
        int live = 0;
        Owner scope = create_owner();
        Signal<testing::Counted> value =
            with_owner(scope, [&] { return Signal<testing::Counted>(testing::Counted(live)); });
        value.with([&](const testing::Counted&) {
            dispose_owner(scope);
            // The read keeps the instance alive past the disposal of its owner; it is released by
            // the time the read returns, which brings the count to 0.
            EXPECT_EQ(live, 1);
        });
        EXPECT_EQ(live, 0);
    });
}

TEST(Signal, SignalUnderADisposedOwnerSurvivesEveryDisposal) {
    run_fresh([] {
        Owner scope = create_owner();
        dispose_owner(scope);
        // Created under a dead owner, the signal is listed by no owner, so even disposing the root
        // does not reach it.
        Signal<int> orphan = with_owner(scope, [] { return Signal<int>(4); });
        dispose_owner(root_owner());
        orphan.set(5);
        EXPECT_EQ(orphan.get(), 5);
    });
}

TEST(Signal, HandleOfAnotherValueTypeReadsAsDisposedAndWritesNothing) {
    run_fresh([] {
        Signal<int> number{1};
        // The key is live but its node holds an int, so the string handle behaves like a disposed
        // one: reads give the disposed message, and a write neither changes the value nor stamps
        // it.
        auto text = Signal<std::string>::from_key(number.key(), number.site());
        EXPECT_EQ(panic_message([&] { text.get(); }), testing::disposed_read_message(number.site()));
        EXPECT_FALSE(text.try_with([](const std::string&) {}));
        text.set("ignored");
        EXPECT_EQ(number.get(), 1);
        EXPECT_EQ(changed_at(number.key()), 0u);
    });
}

TEST(Signal, CreateSignalUsesTheGivenOwner) {
    run_fresh([] {
        Owner scope = create_owner();
        Signal<std::string> text = create_signal(scope, std::string("x"));
        EXPECT_EQ(text.get(), "x");
        // Shows that scope owns the signal although no with_owner was involved; under the root it
        // would still be readable.
        dispose_owner(scope);
        EXPECT_FALSE(text.try_with([](const std::string&) {}));
    });
}

TEST(AccessorSignal, EmitTracksTheSourceNotTheAccessor) {
    run_fresh([] {
        Signal<int> first{1};
        Signal<int> second{10};
        AccessorSignal<int> view = accessor(first);
        std::vector<int> seen;
        // emit_read goes through the accessor without tracking it and subscribes only to the
        // signal behind it.
        create_effect([&] { seen.push_back(emit_read(view)); });
        first.set(2);
        drain_effects();
        EXPECT_EQ(seen, (std::vector{1, 2}));

        // Pointing the accessor elsewhere re-runs nothing by itself.
        view.set(std::make_shared<SignalAccessor<int>>(second));
        drain_effects();
        EXPECT_EQ(seen, (std::vector{1, 2}));
        // The effect is still subscribed to first. This write re-runs it, and the run goes through
        // the new accessor, reads 10 and subscribes to second.
        first.set(3);
        drain_effects();
        EXPECT_EQ(seen, (std::vector{1, 2, 10}));
        second.set(11);
        drain_effects();
        EXPECT_EQ(seen, (std::vector{1, 2, 10, 11}));
    });
}

TEST(AccessorSignal, WritesGoToTheSourceAndWriteIfChangedCompares) {
    run_fresh([] {
        Signal<double> level{1.0};
        AccessorSignal<double> view = accessor(level);
        auto runs = count_runs(level);
        emit_write_if_changed(view, 1.0);
        drain_effects();
        EXPECT_EQ(*runs, 1);
        // Unlike the conditional form, this notifies even for an equal value, as set does.
        emit_write(view, 1.0);
        drain_effects();
        EXPECT_EQ(*runs, 2);
        // NaN differs from 1.0, so the first write counts as a change. Both writes come before a
        // single drain, so together they add one run, from 2 to 3.
        emit_write_if_changed(view, std::nan(""));
        emit_write_if_changed(view, std::nan(""));
        drain_effects();
        EXPECT_EQ(*runs, 3);
        EXPECT_TRUE(std::isnan(emit_read_untracked(view)));
    });
}

TEST(AccessorSignal, EmitOfADisposedAccessorPanics) {
    run_fresh([] {
        Signal<int> source{1};
        Owner scope = create_owner();
        AccessorSignal<int> view = with_owner(scope, [&] { return accessor(source); });
        dispose_owner(scope);
        // rfind from position 0 tests for a prefix; the rest of the message names the creation
        // site, which this test does not fix.
        EXPECT_EQ(panic_message([&] { emit_read(view); }).rfind("kuv-reactive: read of disposed Signal created at ", 0),
                  0u);
    });
}

} // namespace
} // namespace kuv
