// A conic gradient is cut into 30-degree wedges where its colour stays and
// 2-degree wedges where it changes.
#include "canvas/conic_gradient.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace conic_gradient_test {

using namespace kuv::gtk::vector;

constexpr std::uint32_t red = 0xffff0000U;
constexpr std::uint32_t green = 0xff00ff00U;

TEST(ConicGradient, PlainSpansUseWideWedgesAndChangingOnesNarrowOnes) {
    const std::vector<GradientStop> stops{{0, red}, {0.5, red}, {1, green}};
    const std::vector<ConicSegment> segments = conic_segments(stops, 0);
    ASSERT_EQ(segments.size(), 6U + 90U);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(segments[i].start_angle, 30.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(segments[i].end_angle, 30.0 * static_cast<double>(i + 1));
        EXPECT_EQ(segments[i].start_argb, red);
        EXPECT_EQ(segments[i].end_argb, red);
    }
    EXPECT_EQ(segments[6].start_argb, red);
    EXPECT_DOUBLE_EQ(segments[6].end_angle, 182);
    EXPECT_EQ(segments.back().end_argb, green);
    EXPECT_DOUBLE_EQ(segments.back().end_angle, 360);
    // Halfway through the change the colour is half red, half green.
    EXPECT_EQ(segments[6 + 45].start_argb, 0xff808000U);
}

TEST(ConicGradient, OpenEndsTakeTheOuterColoursAndTheStartAngleTurnsEverything) {
    const std::vector<GradientStop> stops{{0.25, red}, {0.75, red}};
    const std::vector<ConicSegment> segments = conic_segments(stops, 90);
    ASSERT_EQ(segments.size(), 3U + 6U + 3U);
    EXPECT_DOUBLE_EQ(segments.front().start_angle, 90);
    EXPECT_DOUBLE_EQ(segments.back().end_angle, 450);
    for (const ConicSegment& segment : segments) EXPECT_EQ(segment.start_argb, red);
}

TEST(ConicGradient, OffsetsThatAreNoNumbersAreLeftOutAndBackwardsOnesAddNothing) {
    const std::vector<GradientStop> stops{{NAN, green}, {0, red}, {0.5, green}, {0.25, red}};
    const std::vector<ConicSegment> segments = conic_segments(stops, 0);
    // red to green over the first half (90 wedges), nothing for the step back,
    // then the last colour (red) over the second half (6 wedges).
    ASSERT_EQ(segments.size(), 96U);
    EXPECT_EQ(segments[89].end_argb, green);
    EXPECT_EQ(segments[90].start_argb, red);
    EXPECT_TRUE(conic_segments(std::vector<GradientStop>{}, 0).empty());
}

} // namespace conic_gradient_test
