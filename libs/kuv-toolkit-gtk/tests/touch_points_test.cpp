// The pointers down on a widget are reported whole: ids are the smallest
// free ones, the pointer that changed carries its phase and the others are
// stationary; a rotation's running angle has no jumps of a whole turn.
#include "gestures/touch_points.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace touch_points_test {

using kuv::ev::TouchPhase;
using kuv::gtk::gestures::RotationAngle;
using kuv::gtk::gestures::TouchChange;
using kuv::gtk::gestures::TouchPoints;
using kuv::gtk::gestures::stationary;

// A pointer is known by the address of its sequence, so these three constants serve as identities
// and their values are not read. The tests feed changes made by finger into TouchPoints::update,
// which returns the whole set of pointers, or nothing when the change does not apply, and compare
// ids and phases in order. RotationAngle is tested apart from that, by feeding it gesture deltas
// and reading the total.
const int first_finger = 1, second_finger = 2, third_finger = 3;

// Taken by reference so that the address stored is that of the constant itself; a copy would give
// an address that is gone after the call.
TouchChange finger(const int& sequence, TouchPhase phase, double x = 0) {
    return {.sequence = &sequence, .at = {x, 0}, .pressure = 1.0, .phase = phase, .kind = kuv::PointerDevice::Touch};
}

std::vector<std::pair<std::uint64_t, TouchPhase>> ids_and_phases(const std::vector<kuv::ev::TouchPoint>& report) {
    std::vector<std::pair<std::uint64_t, TouchPhase>> seen;
    for (const auto& point : report) seen.emplace_back(point.id, point.phase);
    return seen;
}

using Seen = std::vector<std::pair<std::uint64_t, TouchPhase>>;

TEST(TouchPoints, PressureIsReportedWithinZeroToOne) {
    struct Case {
        double reported;
        double pressure;
    };
    // Values outside the range go to the nearer end, 3.5 to 1 and -0.2 to 0, while a pressure that
    // is not a number counts as full.
    for (const Case c : {Case{0.4, 0.4}, Case{3.5, 1.0}, Case{-0.2, 0.0}, Case{std::nan(""), 1.0}}) {
        SCOPED_TRACE(c.reported);
        TouchPoints points;
        TouchChange pressed = finger(first_finger, TouchPhase::Began);
        pressed.pressure = c.reported;
        EXPECT_EQ(points.update(pressed)->front().pressure, c.pressure);
    }
}

TEST(TouchPoints, TwoFingersAreReportedTogetherAndAFreedIdIsGivenAgain) {
    TouchPoints points;
    EXPECT_EQ(ids_and_phases(*points.update(finger(first_finger, TouchPhase::Began))), (Seen{{0, TouchPhase::Began}}));
    EXPECT_EQ(ids_and_phases(*points.update(finger(second_finger, TouchPhase::Began))),
              (Seen{{0, stationary}, {1, TouchPhase::Began}}));
    // A lifted finger is reported one last time with its id and final position, and only then is
    // its id free.
    const auto lifted = points.update(finger(first_finger, TouchPhase::Ended, 7));
    EXPECT_EQ(ids_and_phases(*lifted), (Seen{{0, TouchPhase::Ended}, {1, stationary}}));
    EXPECT_EQ(lifted->front().position.x, 7);
    // The third finger takes the freed id 0 and is listed before the older finger with id 1, so
    // the order follows the ids and not the time of pressing.
    EXPECT_EQ(ids_and_phases(*points.update(finger(third_finger, TouchPhase::Began))),
              (Seen{{0, TouchPhase::Began}, {1, stationary}}));
    EXPECT_EQ(ids_and_phases(*points.update(finger(second_finger, TouchPhase::Moved))),
              (Seen{{0, stationary}, {1, TouchPhase::Moved}}));
}

TEST(TouchPoints, APointerThatIsNotDownChangesNothingAndOneDownDoesNotComeDownAgain) {
    TouchPoints points;
    const TouchChange mouse_moved{.sequence = nullptr, .at = {}, .pressure = 1.0, .phase = TouchPhase::Moved,
                                  .kind = kuv::PointerDevice::Mouse};
    EXPECT_EQ(points.update(mouse_moved), std::nullopt);  // moving without a button down
    EXPECT_EQ(points.update(finger(first_finger, TouchPhase::Ended)), std::nullopt);
    EXPECT_EQ(points.cancel(), std::nullopt);

    ASSERT_TRUE(points.update(finger(first_finger, TouchPhase::Began)));
    EXPECT_EQ(points.update(finger(first_finger, TouchPhase::Began)), std::nullopt);
    ASSERT_TRUE(points.update(finger(second_finger, TouchPhase::Began)));
    // Cancelling reports each pointer still down as cancelled and forgets them all, so a second
    // cancel has nothing to report.
    EXPECT_EQ(ids_and_phases(*points.cancel()), (Seen{{0, TouchPhase::Cancelled}, {1, TouchPhase::Cancelled}}));
    EXPECT_EQ(points.cancel(), std::nullopt);
}

TEST(RotationAngle, TheAngleRunsOnAcrossHalfATurn) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        std::vector<double> deltas;
        double total;
    };
    // Each delta is measured from the start of the gesture, so 0.5 then 1.0 totals 1.0, not 1.5. A
    // step of more than half a turn is taken the short way round: from 3.0 to -3.0 is -6.0, which
    // becomes 2 * pi - 6.0, about 0.28, and the total runs on to about 3.28.
    for (const Case& c : {Case{{0.5, 1.0}, 1.0}, Case{{-0.5, -1.0}, -1.0}, Case{{3.0, -3.0}, 3.0 + (2 * pi - 6.0)},
                          Case{{-3.0, 3.0}, -3.0 - (2 * pi - 6.0)}, Case{{pi - 0.1, -pi + 0.1, -pi + 0.3}, pi + 0.3}}) {
        SCOPED_TRACE(testing::Message() << "last delta " << c.deltas.back());
        RotationAngle angle;
        angle.begin();
        for (double delta : c.deltas) angle.changed(delta);
        EXPECT_NEAR(angle.total(), c.total, 1e-9);
    }
}

} // namespace touch_points_test
