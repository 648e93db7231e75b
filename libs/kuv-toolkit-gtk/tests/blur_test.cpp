// Shadow masks blur by an exact Gaussian below a deviation of 2 and by box
// passes above it; pixels outside a line count as empty.
#include "canvas/blur.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace blur_test {

using kuv::gtk::vector::blur_alpha;
using kuv::gtk::vector::blur_reach;

TEST(Blur, ReachGrowsWithTheDeviation) {
    struct Case {
        double s;
        int reach;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {-1, 0}, {0.1, 1}, {1, 3}, {1.9, 6}, {2, 6}, {4, 12}, {10, 27}}) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(blur_reach(c.s), c.reach);
    }
}

// A 41 by 41 mask, empty but for an opaque square of 21 by 21 in the middle.
std::vector<std::uint8_t> square_mask(std::size_t stride) {
    std::vector<std::uint8_t> mask(stride * 41, 0);
    for (std::size_t y = 10; y < 31; ++y)
        for (std::size_t x = 10; x < 31; ++x) mask[y * stride + x] = 255;
    return mask;
}

TEST(Blur, SpreadsASquareEvenlyAndKeepsItsMassForBothMethods) {
    for (const double s : {1.0, 2.5}) {
        SCOPED_TRACE(s);
        const std::size_t stride = 44;  // wider than the image: the padding stays untouched
        std::vector<std::uint8_t> mask = square_mask(stride);
        blur_alpha(mask, 41, 41, stride, s);
        const auto at = [&](std::size_t x, std::size_t y) { return static_cast<int>(mask[y * stride + x]); };
        EXPECT_EQ(at(20, 20), 255);             // the centre is far from every edge of the square
        EXPECT_GT(at(8, 20), 0);                // beyond the edge now
        EXPECT_LT(at(10, 20), 255);             // inside the edge, softened
        EXPECT_EQ(at(8, 20), at(32, 20));       // symmetric
        EXPECT_NEAR(at(20, 8), at(8, 20), 1);   // rows and columns alike, but for rounding
        EXPECT_EQ(at(0, 0), 0);
        for (std::size_t y = 0; y < 41; ++y) EXPECT_EQ(mask[y * stride + 42], 0) << y;
        long total = 0;
        for (std::size_t y = 0; y < 41; ++y)
            for (std::size_t x = 0; x < 41; ++x) total += at(x, y);
        EXPECT_NEAR(total, 441 * 255, 441 * 255 / 50);
    }
}

TEST(Blur, EdgesOfTheImageFadeBecauseOutsideCountsAsEmpty) {
    std::vector<std::uint8_t> full(20 * 20, 255);
    blur_alpha(full, 20, 20, 20, 1.5);
    EXPECT_EQ(full[10 * 20 + 10], 255);
    EXPECT_LT(full[10 * 20], 255);
    EXPECT_LT(full[0], full[10 * 20]);  // a corner loses on both axes
}

TEST(Blur, LeavesTheBufferAloneWhenThereIsNothingToDo) {
    const std::vector<std::uint8_t> original = square_mask(41);
    struct Case {
        std::string name;
        std::size_t width, height, stride;
        double s;
        std::size_t size;
    };
    const std::vector<Case> cases{
        {"no deviation", 41, 41, 41, 0, original.size()},
        {"negative deviation", 41, 41, 41, -2, original.size()},
        {"empty image", 0, 41, 41, 1, original.size()},
        {"buffer too short", 41, 41, 41, 1, 41 * 40 + 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> mask(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(c.size));
        blur_alpha(mask, c.width, c.height, c.stride, c.s);
        EXPECT_TRUE(std::equal(mask.begin(), mask.end(), original.begin()));
    }
}

} // namespace blur_test
