/*
 * Checks the feed from both sides: what observers receive and in which order, and which reading
 * effects run again after a change. Each body runs on a thread of its own, so observer ids and
 * trigger trees do not carry over between tests. Effects are counted only after drain_effects,
 * which lets the pending ones run.
 */
#include <kuv/base/panic.hpp>
#include <kuv/model/change_feed.hpp>
#include <kuv/reactive/effect.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace kuv::model {
namespace {

// Each test runs on its own thread, so it starts with a fresh feed.
template <class F>
void on_fresh_thread(F body) {
    std::thread thread(body);
    // Joining here keeps the locals that a body captures by reference alive until it has finished.
    thread.join();
}

TEST(ChangeFeed, ObserverReceivesTheChangeAsEmitted) {
    on_fresh_thread([] {
        std::vector<ModelChange> seen;
        const auto id = subscribe([&](const ModelChange& change) { seen.push_back(change); });
        EXPECT_EQ(id, 1u);
        EXPECT_TRUE(has_observers());
        emit({7, 9}, "title", ChangeKind::Delete);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].path, (std::vector<KeyHandle>{7, 9}));
        EXPECT_EQ(seen[0].property, "title");
        EXPECT_EQ(seen[0].kind, ChangeKind::Delete);
        // The overload without payloads passes an empty ChangePayloads, so both pointers stay
        // null.
        EXPECT_FALSE(seen[0].value || seen[0].index || seen[0].origin);
        EXPECT_EQ(subscribe([](const ModelChange&) {}), 2u);
        EXPECT_FALSE(change_capture_active());
        EXPECT_FALSE(changes_suppressed());
        EXPECT_FALSE(current_origin());
    });
}

TEST(ChangeFeed, ObserversRunInOrderAndMayUnsubscribeThemselves) {
    on_fresh_thread([] {
        std::vector<std::string> calls;
        std::uint64_t first = 0;
        first = subscribe([&](const ModelChange& change) {
            calls.push_back("first:" + change.property);
            // Captured by reference, because the id is known only once subscribe has returned; by
            // the first emit it holds 1.
            unsubscribe(first);
        });
        subscribe([&](const ModelChange& change) { calls.push_back("second:" + change.property); });
        emit_change({1}, "a");
        emit_change({1}, "b");
        EXPECT_EQ(calls, (std::vector<std::string>{"first:a", "second:a", "second:b"}));
    });
}

TEST(ChangeFeed, ObserverAddedDuringEmitMissesThatChange) {
    on_fresh_thread([] {
        int late_calls = 0;
        bool added = false;
        subscribe([&](const ModelChange&) {
            if (!added) subscribe([&](const ModelChange&) { ++late_calls; });
            added = true;
        });
        emit_change({1}, "a");
        // emit walks the snapshot taken before the new observer was added; the second emit takes a
        // new one that includes it.
        EXPECT_EQ(late_calls, 0);
        emit_change({1}, "b");
        EXPECT_EQ(late_calls, 1);
    });
}

TEST(ChangeFeed, ReadersOfAPathRunAgainForChangesAtOrBelowIt) {
    on_fresh_thread([] {
        int model_runs = 0, row_runs = 0, other_runs = 0;
        auto reader = [](std::vector<KeyHandle> path, int& runs) {
            create_effect([path, &runs] {
                track_path(path);
                ++runs;
            });
        };
        reader({1}, model_runs);
        reader({1, 2}, row_runs);
        reader({1, 3}, other_runs);
        drain_effects();
        ASSERT_EQ(model_runs + row_runs + other_runs, 3);

        // Nobody tracks 99, so the walk stops at the key of [1, 2]; waking climbs from there to
        // [1] and never reaches the sibling [1, 3].
        emit_change({1, 2, 99}, "title");
        drain_effects();
        EXPECT_EQ(row_runs, 2);
        EXPECT_EQ(model_runs, 2);
        EXPECT_EQ(other_runs, 1);

        // Waking goes upwards only: a change to the model as a whole leaves the row's reader at 2
        // runs.
        emit_change({1}, "all");
        drain_effects();
        EXPECT_EQ(model_runs, 3);
        EXPECT_EQ(row_runs, 2);

        emit_change({5, 2}, "unrelated");
        drain_effects();
        // No trigger is filed under 5, so the total stays 3 + 2 + 1.
        EXPECT_EQ(model_runs + row_runs + other_runs, 6);
    });
}

TEST(ChangeFeed, EmptyPathIsAProgrammingError) {
    // The check sits inside the body, since an exception that leaves a thread's function ends the
    // process.
    on_fresh_thread([] { EXPECT_THROW(emit({}, "x", ChangeKind::Update), Panic); });
}

} // namespace
} // namespace kuv::model
