/*
 * Drives the gesture code through injected input and compares what the handlers received, written
 * as text in `seen`, including its order. The base fixture builds nodes and watches them; one
 * derived fixture adds a real GLib loop for timers, another a nested tree for bubbling. Nodes are
 * set up through the tree where lookups between nodes matter, and through `gesture::enable` where
 * only the record's flags do.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include "point_text.hpp"
#include <kuv/tree/testing/glib_loop.hpp>

#include <kuv/core/pump.hpp>
#include <kuv/core/sleep.hpp>
#include <kuv/core/task.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/gesture/recognisers.hpp>

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "tap 1,2", "press 1,2 down", "pan 1,2 2", or the kind's number.
std::string describe(const Event& event) {
    if (const auto* tap = event.get<ev::Tap>()) return "tap " + point(tap->at);
    if (const auto* twice = event.get<ev::DoubleTap>()) return "double " + point(twice->at);
    if (const auto* held = event.get<ev::LongPress>()) return "long " + point(held->at);
    if (const auto* press = event.get<ev::Press>()) return "press " + point(press->at) + (press->down == ev::PressState::Pressed ? " down" : " up");
    // The phase is printed as its number: 0 for the beginning, 1 for a change and 2 for the end.
    if (const auto* pan = event.get<ev::Pan>()) return "pan " + point(pan->at) + " " + std::to_string(static_cast<int>(pan->phase));
    return std::to_string(event.code());
}

class GestureRoutingTest : public CoreTest {
protected:
    // The frame's origin is what shifts bubbled positions; tests that do not bubble leave it at
    // the default.
    NodeId add_child(NodeId parent, Rect frame = {}) {
        return with_tree([&](Tree& tree) {
            const NodeId child = tree.create_node("kuv.button", {}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, current_owner());
            tree.append_child(parent, child);
            static_cast<HeadlessTree&>(tree).set_frame(child, frame);
            return child;
        });
    }

    // Goes through the tree, so that the lookup of a gesture's target or ancestor can find the
    // node. `gesture::enable` changes the record alone.
    void enable(NodeId node, GestureKind kind) {
        with_tree([&](Tree& tree) { tree.enable_gesture(node, kind); });
    }

    // Records "<label>: <event>" for every event the node's handlers get.
    void watch(NodeId node, std::string label) {
        with_tree([&](Tree& tree) {
            // The label is copied into the handler, which outlives this call.
            tree.set_event_handler(node, std::make_shared<const EventHandler>([this, label](const Event& event) {
                seen.push_back(label + ": " + describe(event));
            }));
        });
    }

};

// Timers run as main-thread tasks on a real GLib main loop.
class GestureTimerTest : public GestureRoutingTest {
protected:
    void SetUp() override {
        GestureRoutingTest::SetUp();
        install_glib_posters();
    }

    // A watched node on which a single tap waits to see whether a second follows.
    NodeId double_tapping_node() {
        const NodeId node = add_child(root);
        enable(node, GestureKind::Tap);
        // The true flag sets the option that `on_click` requires. Together with tap this selects
        // the path where a single tap waits for its timer.
        gesture::enable(node, GestureKind::DoubleTap, true);
        watch(node, "node");
        return node;
    }

    // Runs the main loop until a sleep longer than any gesture timer started
    // before it has completed; GLib fires timeouts in deadline order.
    void let_timers_run() {
        bool done = false;
        // Sleeps 600 ms, longer than both the 300 ms tap and the 500 ms long-press timer. `done`
        // is captured by reference, so this function has to stay until the task has finished.
        task::spawn([pause = sleep(gesture::long_press_delay + std::chrono::milliseconds(100)), &done](Context& cx) mutable {
            if (pause.poll(cx) == Poll::Pending) return Poll::Pending;
            done = true;
            return Poll::Ready;
        });
        ASSERT_TRUE(run_loop_until([&] { return done; }));
    }

    // Adds `label` to what was seen once `delay` has passed, and notes how
    // late past its time a mark was seen at most.
    void mark_after(std::chrono::milliseconds delay, std::string label) {
        // Taken before the task is spawned, so the lateness includes time the loop spent on other
        // work.
        const auto due = std::chrono::steady_clock::now() + delay;
        task::spawn([pause = sleep(delay), this, label, due](Context& cx) mutable {
            if (pause.poll(cx) == Poll::Pending) return Poll::Pending;
            seen.push_back(label);
            latest_mark = std::max(latest_mark, std::chrono::steady_clock::now() - due);
            return Poll::Ready;
        });
    }

    // The largest lateness of the marks in the current round; the timing test resets it before
    // each attempt.
    std::chrono::steady_clock::duration latest_mark{};
};

TEST_F(GestureRoutingTest, ATapOnANodeWithoutARecordIsDispatchedUnchanged) {
    const NodeId plain = add_child(root);
    watch(plain, "plain");
    // Without a record `route` skips the recogniser, and the last check makes sure that the tap
    // did not create one.
    HeadlessTree::inject(plain, ev::Tap{{7, 8}});
    EXPECT_THAT(seen, ElementsAre("plain: tap 7,8"));
    EXPECT_FALSE(gesture::has_record(plain));
}

TEST_F(GestureRoutingTest, InputGoesToTheNodeThatEnabledTheGestureThroughItsHostLink) {
    const NodeId host = add_child(root);
    const NodeId inner = add_child(host);
    // The link makes the gesture lookup for `inner` answer with `host`.
    with_tree([&](Tree& tree) { tree.link_id_host(inner, host); });
    enable(host, GestureKind::Tap);
    enable(host, GestureKind::LongPress);
    watch(inner, "inner");
    watch(host, "host");
    HeadlessTree::inject(inner, ev::Tap{{1, 2}});
    post_event(inner, ev::LongPress{{3, 4}});  // dispatch alone re-targets it
    post_event(inner, ev::Clicked{});          // not a gesture kind
    // The 0 is the event code that `describe` prints for a click event, which has no text of its
    // own.
    EXPECT_THAT(seen, ElementsAre("host: tap 1,2", "host: long 3,4", "inner: 0"));
}

// root > top (pan, tap) > middle (nothing) > leaf: what the leaf does not
// keep reaches top, shifted by the leaf's and middle's origins.
class BubblingTest : public GestureRoutingTest {
protected:
    void SetUp() override {
        GestureRoutingTest::SetUp();
        // A position in the leaf moves by (1, 2) and then (10, 20) to reach top, so (5, 5) becomes
        // (16, 27). Top's own origin plays no part, since positions are relative to the receiving
        // node.
        top = add_child(root, {100, 200, 400, 400});
        middle = add_child(top, {10, 20, 300, 300});
        leaf = add_child(middle, {1, 2, 50, 50});
        enable(root, GestureKind::Pan);  // farther away: never reached
        enable(root, GestureKind::Tap);
        enable(top, GestureKind::Pan);
        enable(top, GestureKind::Tap);
        for (auto [node, label] : {std::pair{root, "root"}, {top, "top"}, {middle, "middle"}, {leaf, "leaf"}}) {
            watch(node, label);
        }
    }
    NodeId top, middle, leaf;
};

TEST_F(BubblingTest, AnUnclaimedPanReachesTheNearestPanningAncestorShifted) {
    // With press on and pan off, `decides_to_handle` refuses the pan, yet the recogniser still
    // makes a press and a release from it for the leaf.
    gesture::enable(leaf, GestureKind::Press, true);  // presses, but no pans
    HeadlessTree::inject(leaf, ev::Pan{{5, 5}, {0, 0}, ev::Phase::Began});
    HeadlessTree::inject(leaf, ev::Pan{{9, 5}, {4, 0}, ev::Phase::Changed});
    // The release is reported at the pan's last position, while the press was reported at its
    // origin.
    HeadlessTree::inject(leaf, ev::Pan{{9, 5}, {4, 0}, ev::Phase::Ended});
    EXPECT_THAT(seen, ElementsAre("leaf: press 5,5 down", "top: pan 16,27 0", "top: pan 20,27 1",
                                  "leaf: press 9,5 up", "top: pan 20,27 2"));
    // The ancestor's pan record follows the shifted positions.
    EXPECT_TRUE(gesture::has_record(top));
    // Bubbling goes straight to the registered ancestor and must not create records for nodes in
    // between.
    EXPECT_FALSE(gesture::has_record(middle));
}

TEST_F(BubblingTest, AnUnclaimedTapReachesTheNearestTappingAncestorShifted) {
    // A long-press node keeps taps only if tap or double tap is enabled too. Top already has a
    // record, so its own recogniser handles the shifted tap.
    gesture::enable(leaf, GestureKind::LongPress, true);  // long presses, but no taps
    HeadlessTree::inject(leaf, ev::Tap{{5, 5}});
    EXPECT_THAT(seen, ElementsAre("top: tap 16,27"));
}

TEST_F(BubblingTest, AClaimedGestureStaysWithItsNode) {
    gesture::enable(leaf, GestureKind::LongPress, true);
    // This one flag is the difference from the previous test: the leaf now keeps the tap and the
    // ancestors see nothing.
    enable(leaf, GestureKind::Tap);
    HeadlessTree::inject(leaf, ev::Tap{{5, 5}});
    EXPECT_THAT(seen, ElementsAre("leaf: tap 5,5"));
}

TEST_F(GestureRoutingTest, AGestureStateEventGivesThePanItsVelocity) {
    const NodeId host = add_child(root);
    const NodeId inner = add_child(host);
    with_tree([&](Tree& tree) { tree.link_id_host(inner, host); });
    enable(host, GestureKind::Pan);
    watch(host, "host");
    HeadlessTree::inject(inner, ev::Pan{{0, 0}, {0, 0}, ev::Phase::Began});
    // Has to come between the beginning, which clears a pending velocity, and the end, which uses
    // it. It is sent to `inner` and must be stored for `host`. No handler sees it.
    HeadlessTree::inject(inner, ev::Swipe{{-300, 40}, GestureKind::Pan});
    HeadlessTree::inject(inner, ev::Pan{{8, 0}, {8, 0}, ev::Phase::Ended});
    EXPECT_THAT(seen, ElementsAre("host: pan 0,0 0", "host: pan 8,0 2"));
    // The delivered value wins over one measured from the move of 8.
    EXPECT_EQ(gesture::velocity(host, GestureKind::Pan), (ev::Point{-300, 40}));
}

TEST_F(GestureRoutingTest, ScrollsUpdateTheScrollRecordAndPassUnchanged) {
    const NodeId list = add_child(root);
    enable(list, GestureKind::Scroll);
    watch(list, "list");
    HeadlessTree::inject(list, ev::Scroll{{0, 3}, {}, ev::Phase::Began});
    HeadlessTree::inject(list, ev::Scroll{{1, 4}, {}, ev::Phase::Changed});
    // 25 is the event code of a scroll. Both arrive, since tracking does not consume them.
    EXPECT_THAT(seen, ElementsAre("list: 25", "list: 25"));
    // The sum of both steps: 0 + 1 and 3 + 4.
    gesture::with_record(list, [](GestureRecord& record) { EXPECT_EQ(record.scroll_translation, (ev::Point{1, 7})); });
}

TEST_F(GestureRoutingTest, TheOptionByteIsThePanAxisAndRemovalForgetsTheRecord) {
    const NodeId node = add_child(root);
    enable(node, GestureKind::Pan);
    // Option 1 binds the pan to the vertical axis, as the rejected horizontal move below shows.
    with_tree([&](Tree& tree) { tree.set_node_option(node, 1); });
    watch(node, "node");
    // No movement yet, so the pan is held as pending and gives no event.
    HeadlessTree::inject(node, ev::Pan{{0, 0}, {0, 0}, ev::Phase::Began});
    HeadlessTree::inject(node, ev::Pan{{9, 1}, {9, 1}, ev::Phase::Changed});  // horizontal: rejected
    EXPECT_THAT(seen, IsEmpty());
    // Removing the node has to drop its record as well, or a later timer could still act on it.
    with_tree([&](Tree& tree) { tree.close_window(node); });
    EXPECT_FALSE(gesture::has_record(node));
}

TEST_F(GestureRoutingTest, DisablingASubtreeReleasesItsPressesInProgress) {
    const NodeId panel = add_child(root);
    const NodeId inside = add_child(panel);
    const NodeId outside = add_child(root);
    enable(inside, GestureKind::Press);
    enable(outside, GestureKind::Press);
    watch(inside, "inside");
    watch(outside, "outside");
    HeadlessTree::inject(inside, ev::Press{{3, 4}, ev::PressState::Pressed});
    HeadlessTree::inject(outside, ev::Press{{5, 6}, ev::PressState::Pressed});
    // Drops the two press-down entries so that only the effects of disabling are compared.
    seen.clear();
    // Disables `inside` through its parent. Both nodes have a press in progress, so the check also
    // shows that the one outside the panel is left alone.
    tree::set_enabled(panel, false);
    EXPECT_THAT(seen, ElementsAre("inside: press 3,4 up"));
    // The cancel has already cleared the pressed state, so `on_press` drops this release.
    HeadlessTree::inject(inside, ev::Press{{3, 4}, ev::PressState::Released});  // the real release finds nothing to end
    HeadlessTree::inject(outside, ev::Press{{5, 6}, ev::PressState::Released});
    EXPECT_THAT(seen, ElementsAre("inside: press 3,4 up", "outside: press 5,6 up"));
}

TEST_F(GestureTimerTest, APendingSingleTapArrivesWhenItsTimerRuns) {
    const NodeId node = double_tapping_node();
    HeadlessTree::inject(node, ev::Tap{{2, 3}});
    // The tap is stored as pending and its timer requested; nothing may be delivered before the
    // loop runs.
    EXPECT_THAT(seen, IsEmpty());
    ASSERT_TRUE(run_loop_until([&] { return !seen.empty(); }));
    EXPECT_THAT(seen, ElementsAre("node: tap 2,3"));
}

TEST_F(GestureTimerTest, ASecondTapConsumesThePendingOne) {
    const NodeId node = double_tapping_node();
    HeadlessTree::inject(node, ev::Tap{{2, 3}});
    // Comes at once and less than 3 away, well within the limits of 300 ms and 40.
    HeadlessTree::inject(node, ev::Tap{{4, 5}});
    EXPECT_THAT(seen, ElementsAre("node: double 4,5"));
    // The first tap's timer still runs but finds no pending tap. Waiting it out proves that no
    // stray tap follows the double tap.
    let_timers_run();
    EXPECT_THAT(seen, ElementsAre("node: double 4,5"));
}

TEST_F(GestureTimerTest, ALongPressFiresOnlyWhileThePressLasts) {
    const NodeId node = add_child(root);
    // Only long press is enabled, yet press events are expected too: `on_press` reports them
    // whatever the record's press flag says.
    gesture::enable(node, GestureKind::LongPress, true);
    watch(node, "node");
    HeadlessTree::inject(node, ev::Press{{6, 7}, ev::PressState::Pressed});
    // Waits for the press and the long press, so that the release comes after the timer has fired.
    ASSERT_TRUE(run_loop_until([&] { return seen.size() == 2; }));
    HeadlessTree::inject(node, ev::Press{{6, 7}, ev::PressState::Released});
    EXPECT_THAT(seen, ElementsAre("node: press 6,7 down", "node: long 6,7", "node: press 6,7 up"));

    seen.clear();
    HeadlessTree::inject(node, ev::Press{{6, 7}, ev::PressState::Pressed});
    // Ending the press clears the token, so the timer that runs during the wait below has nothing
    // to match.
    HeadlessTree::inject(node, ev::Press{{6, 7}, ev::PressState::Released});
    let_timers_run();
    EXPECT_THAT(seen, ElementsAre("node: press 6,7 down", "node: press 6,7 up"));
}

TEST_F(GestureTimerTest, ATapWaits300MillisecondsAndALongPress500) {
    using namespace std::chrono_literals;
    // The marks fall 50 ms from the gestures' times. A loop held up for
    // longer finds a later timeout due along with a mark and may run it
    // first; a busy machine can do that, and then the round is run again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        seen.clear();
        latest_mark = {};
        // New nodes in each round keep the state of an earlier attempt from pairing with this
        // one's tap.
        const NodeId tapped = double_tapping_node();
        const NodeId held = add_child(root);
        gesture::enable(held, GestureKind::LongPress, true);
        watch(held, "held");
        HeadlessTree::inject(tapped, ev::Tap{{2, 3}});
        HeadlessTree::inject(held, ev::Press{{6, 7}, ev::PressState::Pressed});
        // The marks bracket both timers: 300 ms lies between 250 and 350, and 500 ms between 450
        // and 550. The order of entries in `seen` then shows the timing without measuring it.
        for (const auto mark : {250ms, 350ms, 450ms, 550ms}) mark_after(mark, std::to_string(mark.count()) + " ms");
        // Seven entries: the press, four marks, the tap and the long press.
        ASSERT_TRUE(run_loop_until([&] { return seen.size() == 7; }));
        // The limit is below the 50 ms gap, so a round counts only if no mark was late enough to
        // blur the order. After five late rounds the last one is judged as it is.
        if (latest_mark < 40ms) break;
    }
    EXPECT_THAT(seen, ElementsAre("held: press 6,7 down", "250 ms", "node: tap 2,3", "350 ms", "450 ms",
                                  "held: long 6,7", "550 ms"));
}

} // namespace
} // namespace kuv::testing
