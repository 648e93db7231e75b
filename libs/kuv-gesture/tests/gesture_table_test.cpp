/*
 * Checks the per-node gesture table through its public functions: which gestures a node keeps,
 * what enabling a kind records, and which velocity is reported for pans and scrolls. Data goes in
 * through the enabling and tracking calls and is read back through the plain readers or straight
 * from the record inside with_record. Each test body runs in with_fresh_core, so it starts with no
 * records. Times are made up with at(), so nothing waits and the expected velocities can be worked
 * out by hand. The order of the tracking calls matters, because a later phase acts on the samples
 * and stored velocities that earlier calls left.
 */
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/gesture/gesture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kuv::testing {
namespace {

using ::testing::UnorderedElementsAre;

const NodeId node{3, 1};

using namespace std::chrono_literals;

// A time the given span after an arbitrary start.
GestureTime at(GestureClock::duration since_start) { return GestureTime{} + since_start; }

// Velocities come from dividing by fractions of a second, so a tolerance of 1e-6 replaces exact
// equality. The scroll translation is compared with it too.
void expect_velocity(ev::Point actual, ev::Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
}

TEST(GestureTable, HandlingDecision) {
    // Rows name just the flags they switch on; designated initialisers must follow the order of
    // declaration here.
    struct Enabled {
        bool press = false, long_press = false, touches = false, tap = false, double_tap = false, pan = false;
    };
    // The tap and pan columns say whether the node keeps that gesture (true) or passes it on
    // (false). Once press or long press is on, a tap is kept only if tap or double tap is enabled
    // as well, and a pan only if pan is. Touches alone differs from both: it keeps taps but still
    // passes pans on.
    const struct {
        const char* name;
        Enabled enabled;
        bool tap, pan;
    } cases[] = {
        {"nothing enabled keeps everything", {}, true, true},
        {"press alone passes both on", {.press = true}, false, false},
        {"press with tap keeps taps", {.press = true, .tap = true}, true, false},
        {"press with double tap keeps taps", {.press = true, .double_tap = true}, true, false},
        {"press with pan keeps pans", {.press = true, .pan = true}, false, true},
        {"long press passes taps and pans on", {.long_press = true}, false, false},
        {"long press with tap keeps taps", {.long_press = true, .tap = true}, true, false},
        {"long press with pan keeps pans", {.long_press = true, .pan = true}, false, true},
        {"touches passes pans on, keeps taps", {.touches = true}, true, false},
        {"tap alone keeps both", {.tap = true}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        with_fresh_core([&](FreshCore&) {
            const auto& e = c.enabled;
            // Hover is outside the flags of the table and is enabled in each row, so even the row
            // with nothing enabled has had an enable call before the decision is read.
            gesture::enable(node, GestureKind::Hover, false);
            if (e.press) gesture::enable(node, GestureKind::Press, true);
            if (e.long_press) gesture::enable(node, GestureKind::LongPress, true);
            if (e.touches) gesture::enable(node, GestureKind::Touches, true);
            if (e.tap) gesture::enable(node, GestureKind::Tap, false);
            // Double tap is enabled without its option here, and the table still expects taps to
            // be kept, so the decision must not depend on the option.
            if (e.double_tap) gesture::enable(node, GestureKind::DoubleTap, false);
            if (e.pan) gesture::enable(node, GestureKind::Pan, false);
            EXPECT_EQ(gesture::handles(node, GestureKind::Tap), c.tap);
            EXPECT_EQ(gesture::handles(node, GestureKind::Pan), c.pan);
            // Scrolling shares the pan column: whatever is decided for pans must hold for scrolls.
            EXPECT_EQ(gesture::handles(node, GestureKind::Scroll), c.pan);
        });
    }
}

TEST(GestureTable, EnablingSetsTheBitsOfItsKind) {
    with_fresh_core([](FreshCore&) {
        gesture::enable(node, GestureKind::LongPress, false);
        gesture::enable(node, GestureKind::Tap, false);
        gesture::enable(node, GestureKind::DoubleTap, true);
        gesture::enable(node, GestureKind::Pan, false);
        // A number cast to a kind must be accepted without a panic and leave the fields checked
        // below as the named kinds set them.
        gesture::enable(node, static_cast<GestureKind>(42), true);
        gesture::with_record(node, [](GestureRecord& record) {
            EXPECT_FALSE(record.long_press);  // the tree passes false
            EXPECT_TRUE(record.tap);
            EXPECT_TRUE(record.double_tap);
            // The true passed with DoubleTap ends up here, apart from the double_tap bit itself.
            EXPECT_TRUE(record.double_tap_option);
            EXPECT_TRUE(record.pan);
            EXPECT_FALSE(record.press);
            EXPECT_FALSE(record.touches);
            EXPECT_EQ(record.pan_axis, PanAxis::Free);
        });
        gesture::set_pan_axis(node, PanAxis::Vertical);
        gesture::with_record(node, [](GestureRecord& record) { EXPECT_EQ(record.pan_axis, PanAxis::Vertical); });
    });
}

TEST(GestureTable, ReadersAnswerNeutrallyAndCreateNothing) {
    with_fresh_core([](FreshCore&) {
        EXPECT_TRUE(gesture::handles(node, GestureKind::Tap));
        EXPECT_TRUE(gesture::handles(node, GestureKind::Pan));
        EXPECT_FALSE(gesture::has_record(node));
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {0, 0});
        expect_velocity(gesture::velocity(node, GestureKind::Scroll), {0, 0});
        EXPECT_TRUE(gesture::tracked_nodes().empty());
        gesture::forget(node);  // no record: no error
        EXPECT_FALSE(gesture::has_record(node));

        // The second node gets its record from set_pan_axis alone, so setting an axis creates a
        // record just as enabling does.
        const NodeId other{5, 1};
        gesture::enable(node, GestureKind::Rotate, false);
        gesture::set_pan_axis(other, PanAxis::Horizontal);
        // Matched without regard to order, so the test does not tie the table to one order of
        // nodes.
        EXPECT_THAT(gesture::tracked_nodes(), UnorderedElementsAre(node, other));
        gesture::forget(node);
        EXPECT_THAT(gesture::tracked_nodes(), UnorderedElementsAre(other));
        gesture::reset();
        EXPECT_TRUE(gesture::tracked_nodes().empty());
    });
}

TEST(GestureTable, AStepThatReachesTheTableAgainPanics) {
    with_fresh_core([](FreshCore&) {
        try {
            // The callback runs while the table is held, so even a plain reader such as has_record
            // panics inside it. Callbacks should work on the record they are given and call the
            // table's functions after with_record returns.
            gesture::with_record(node, [](GestureRecord&) { gesture::has_record(node); });
            ADD_FAILURE() << "no panic";
        } catch (const Panic& panic) {
            EXPECT_STREQ(panic.what(), "kuv: gesture records already in use");
        }
        // Nothing else created this record: with_record made it before running the callback, and
        // the panic did not undo that.
        EXPECT_TRUE(gesture::has_record(node));  // the table was released
    });
}

TEST(GestureTable, PanVelocityOverTheLastTenthOfASecond) {
    with_fresh_core([](FreshCore&) {
        // The first sample is 150 ms old at the end: kept, but not used.
        gesture::track_pan(node, ev::Phase::Began, std::nullopt, at(1000ms), {500, 0});
        gesture::track_pan(node, ev::Phase::Changed, std::nullopt, at(1050ms), {0, 0});
        gesture::track_pan(node, ev::Phase::Changed, std::nullopt, at(1100ms), {5, 10});
        gesture::track_pan(node, ev::Phase::Changed, std::nullopt, at(1150ms), {10, 20});
        // At 1150 ms the window reaches back to 1050 ms: from {0, 0} to {10, 20} in 0.1 s is {100,
        // 200}. Had the first sample counted, x would be (10 - 500) / 0.15, about -3267.
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {100, 200});
        gesture::with_record(node, [](GestureRecord& record) { EXPECT_EQ(record.pan_tracker.sample_count(), 4u); });

        // Samples older than 0.2 s leave the history.
        gesture::track_pan(node, ev::Phase::Changed, std::nullopt, at(1320ms), {10, 20});
        // At 1320 ms the samples from 1000, 1050 and 1100 ms are 320, 270 and 220 ms old and go;
        // the one from 1150 ms, 170 ms old, stays beside the new one.
        gesture::with_record(node, [](GestureRecord& record) { EXPECT_EQ(record.pan_tracker.sample_count(), 2u); });
    });
}

TEST(GestureTable, TooShortASpanGivesNoVelocity) {
    with_fresh_core([](FreshCore&) {
        gesture::track_pan(node, ev::Phase::Began, std::nullopt, at(1000ms), {0, 0});
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {0, 0});
        // Half a millisecond after the first sample, a move of 50 would read as 100000 per second,
        // so such a span must give zero instead.
        gesture::track_pan(node, ev::Phase::Changed, std::nullopt, at(1000500us), {50, 0});
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {0, 0});
        // A gap wider than the window leaves one sample in it.
        gesture::track_pan(node, ev::Phase::Changed, std::nullopt, at(1150ms), {60, 0});
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {0, 0});
    });
}

TEST(GestureTable, SuppliedPanVelocityWinsOnlyAtTheEnd) {
    with_fresh_core([](FreshCore&) {
        gesture::track_pan(node, ev::Phase::Began, std::nullopt, at(1000ms), {0, 0});
        gesture::track_pan(node, ev::Phase::Changed, ev::Point{900, 900}, at(1050ms), {5, 0});
        // The tracked value is 5 / 0.05 s = 100. The supplied {900, 900} must show neither now nor
        // at the following end, which supplies none.
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {100, 0});  // taken and dropped
        gesture::track_pan(node, ev::Phase::Ended, std::nullopt, at(1100ms), {10, 0});
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {100, 0});
        gesture::track_pan(node, ev::Phase::Ended, ev::Point{-7, 3}, at(1120ms), {10, 0});
        // The samples alone would give a positive x and a y of zero, so this result can only be
        // the velocity supplied with the end.
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {-7, 3});
        // A begin drops a velocity stored before it.
        gesture::set_pending_velocity(node, GestureKind::Pan, {40, 40});
        gesture::track_pan(node, ev::Phase::Began, std::nullopt, at(2000ms), {0, 0});
        gesture::track_pan(node, ev::Phase::Ended, std::nullopt, at(2050ms), {5, 0});
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {100, 0});
    });
}

TEST(GestureTable, ScrollSumsDeltasAndTakesAStoredVelocityAtTheEnd) {
    with_fresh_core([](FreshCore&) {
        gesture::track_scroll(node, ev::Phase::Began, 0, 2, at(1000ms));
        gesture::track_scroll(node, ev::Phase::Changed, 0, 3, at(1040ms));
        gesture::track_scroll(node, ev::Phase::Changed, 0, 5, at(1080ms));
        // The running sums are 2, 5 and 10, so the velocity is (10 - 2) / 0.08 s = 100. The first
        // delta counts towards the translation but not towards the velocity, as it is the starting
        // point.
        expect_velocity(gesture::velocity(node, GestureKind::Scroll), {0, 100});
        gesture::with_record(node, [](GestureRecord& record) { expect_velocity(record.scroll_translation, {0, 10}); });

        gesture::set_pending_velocity(node, GestureKind::Scroll, {0, 1000});
        gesture::track_scroll(node, ev::Phase::Ended, 0, 0, at(1120ms));
        expect_velocity(gesture::velocity(node, GestureKind::Scroll), {0, 1000});
        // Pan and scroll are tracked apart, so a scroll on the same node leaves the pan velocity
        // at zero.
        expect_velocity(gesture::velocity(node, GestureKind::Pan), {0, 0});

        // A new scroll starts from its own first delta.
        gesture::track_scroll(node, ev::Phase::Began, 4, 0, at(3000ms));
        gesture::with_record(node, [](GestureRecord& record) { expect_velocity(record.scroll_translation, {4, 0}); });

        // A velocity stored during a scroll is consumed by the next update.
        gesture::set_pending_velocity(node, GestureKind::Scroll, {0, 1000});
        gesture::track_scroll(node, ev::Phase::Changed, 4, 0, at(3050ms));
        gesture::track_scroll(node, ev::Phase::Ended, 0, 0, at(3080ms));
        // The sums are 4, 8 and 8 over 0.08 s, which gives 50. A stored velocity that outlived the
        // Changed update would show as {0, 1000} here.
        expect_velocity(gesture::velocity(node, GestureKind::Scroll), {50, 0});
    });
}

} // namespace
} // namespace kuv::testing
