/*
 * Checks animation timing at two levels: apply_easing, which maps elapsed time to progress, and
 * progress_at, which adds delay, repeats and reversal. Plain curves and cycles are compared with
 * values worked out by hand. Springs are compared with a numeric integration done here, so their
 * expected values do not come from the formulas under test. Times passed in are seconds, while the
 * Animation fields ending in _ms are milliseconds.
 */
#include <kuv/spec/animation.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using kuv::Animation;
using kuv::AnimationProgress;
using kuv::Easing;

// The fraction is held to 0..1 before the curve applies: 3 of 2 gives 1 and -1 of 2 gives 0. A
// zero or negative duration counts as complete.
TEST(Easing, CurvesWorkOnTheLimitedFraction) {
    struct Case {
        Easing easing;
        double elapsed, duration, progress;
    };
    // At 0.5, EaseIn gives 0.5² = 0.25 and EaseOut 1 - 0.5² = 0.75. At 0.25, EaseInOut gives
    // 3·0.25² - 2·0.25³ = 0.15625.
    const Case cases[] = {
        {Easing::Linear, 0.25, 1, 0.25},   {Easing::EaseIn, 0.5, 1, 0.25},   {Easing::EaseOut, 0.5, 1, 0.75},
        {Easing::EaseInOut, 0.25, 1, 0.15625}, {Easing::EaseInOut, 0.5, 1, 0.5}, {Easing::EaseIn, 3, 2, 1.0},
        {Easing::EaseOut, -1, 2, 0.0},     {Easing::Linear, 0.3, 0, 1.0},    {Easing::EaseIn, 0.3, -1, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.easing) << " at " << c.elapsed << "/" << c.duration);
        EXPECT_DOUBLE_EQ(kuv::apply_easing(Animation{.easing = c.easing}, c.elapsed, c.duration), c.progress);
    }
}

// The spring's closed forms against a numeric solution of the same motion:
// x'' = -ω² (x - 1) - 2ζω x', starting at rest at 0.
double integrated_spring(double response, double damping, double until) {
    // The response is the period of the undamped motion: 0.4 gives an ω of about 15.7 per second.
    const double omega = 2 * std::numbers::pi / response;
    double x = 0, v = 0;
    const int steps = 20000;
    const double h = until / steps;
    auto acceleration = [&](double position, double velocity) {
        return -omega * omega * (position - 1) - 2 * damping * omega * velocity;
    };
    // Classic fourth-order Runge-Kutta on position and velocity together. All four slopes must be
    // taken from the old x and v before either is advanced.
    for (int i = 0; i < steps; ++i) {
        const double k1x = v, k1v = acceleration(x, v);
        const double k2x = v + h / 2 * k1v, k2v = acceleration(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = acceleration(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = acceleration(x + h * k3x, v + h * k3v);
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return x;
}

TEST(Easing, SpringsFollowTheDampedOscillator) {
    // Covers undamped, underdamped, critical and overdamped springs. 1.0005 lies just past
    // critical, where the two decay rates nearly coincide and a formula dividing by their
    // difference loses precision.
    for (const double damping : {0.0, 0.3, 0.8, 1.0, 1.0005, 1.5, 3.0}) {
        for (const double t : {0.05, 0.2, 0.45, 1.0}) {
            SCOPED_TRACE(testing::Message() << "damping " << damping << " at " << t);
            const Animation spring{.easing = Easing::Spring, .response = 0.4, .damping = damping};
            // The duration plays no part in a spring.
            EXPECT_NEAR(kuv::apply_easing(spring, t, 0.01), integrated_spring(0.4, damping, t), 2e-3);
        }
    }
}

TEST(Easing, SpringEdges) {
    const Animation underdamped{.easing = Easing::Spring, .response = 0.5, .damping = 0.2};
    EXPECT_EQ(kuv::apply_easing(underdamped, 0, 1), 0.0);
    EXPECT_EQ(kuv::apply_easing(underdamped, -1, 1), 0.0);
    // 0.25 is half the undamped period, close to the first peak.
    EXPECT_GT(kuv::apply_easing(underdamped, 0.25, 1), 1.0);  // overshoots, not clamped
    // A zero response would make ω infinite; the spring is expected at its target at once.
    EXPECT_EQ(kuv::apply_easing(Animation{.easing = Easing::Spring, .response = 0}, 0.1, 1), 1.0);
    const Animation negative{.easing = Easing::Spring, .response = 0.5, .damping = -3};
    const Animation undamped{.easing = Easing::Spring, .response = 0.5, .damping = 0};
    // Negative damping must act exactly as zero, or the motion would grow without end.
    EXPECT_EQ(kuv::apply_easing(negative, 0.3, 1), kuv::apply_easing(undamped, 0.3, 1));
}

TEST(AnimationProgress, FollowsDelayCyclesAndReversal) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Animation linear{.duration_ms = 1000};
    const Animation delayed{.duration_ms = 1000, .delay_ms = 500};
    // repeat counts the cycles after the first, so this one runs two, 0 to 1 and back, and
    // finishes at 2.0 s with progress 0.
    const Animation reversing{.duration_ms = 1000, .repeat = 1, .autoreverse = true};
    // Three cycles, 0 to 1 to 0 to 1, so the finished value at 3.5 s is 1.
    const Animation twice{.duration_ms = 1000, .repeat = 2, .autoreverse = true};
    const Animation forever{.duration_ms = 1000, .repeat = Animation::repeat_forever, .autoreverse = true};
    const Animation eased{.easing = Easing::EaseIn, .duration_ms = 2000};
    struct Case {
        const char* name;
        Animation animation;
        double t;
        AnimationProgress expected;
    };
    // With the delay, 0.75 s is 0.25 s into the cycle. In a reversed cycle 1.25 s is also 0.25 s
    // in, but reads 1 - 0.25 = 0.75. Infinite time is expected to give an unfinished 0, not the
    // end state.
    const Case cases[] = {
        {"zero duration finishes at once", Animation{}, 0, {1.0, true}},
        {"before the delay", delayed, 0.4, {0.0, false}},
        {"after the delay", delayed, 0.75, {0.25, false}},
        {"not-a-number time", linear, nan, {0.0, false}},
        {"infinite time", linear, inf, {0.0, false}},
        {"middle of the only cycle", linear, 0.5, {0.5, false}},
        {"end of the only cycle", linear, 1.0, {1.0, true}},
        {"eased", eased, 1.0, {0.25, false}},
        {"second cycle runs backwards", reversing, 1.25, {0.75, false}},
        {"reversed twice ends back at the start", reversing, 2.0, {0.0, true}},
        {"even repeats end at the end", twice, 3.5, {1.0, true}},
        {"forever never finishes", forever, 1e6 + 0.25, {0.25, false}},
        {"forever reverses odd cycles", forever, 1e6 + 1.25, {0.75, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto progress = c.animation.progress_at(c.t);
        EXPECT_NEAR(progress.progress, c.expected.progress, 1e-9);
        EXPECT_EQ(progress.finished, c.expected.finished);
    }
}

} // namespace
