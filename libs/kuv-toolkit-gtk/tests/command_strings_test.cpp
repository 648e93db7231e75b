// The texts of display-list records: items that do not parse are skipped,
// path commands whose numbers do not all parse are dropped whole.
#include "canvas/command_strings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace command_strings_test {

using namespace kuv::gtk::vector;

TEST(CommandStrings, PointListsKeepTheItemsThatParse) {
    struct Case {
        std::string text;
        std::vector<Point> expected;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"1,2 3.5,-4", {{1, 2}, {3.5, -4}}},
        {"1,2  3,4", {{1, 2}, {3, 4}}},          // an empty item between two blanks
        {"1,2 x,4 5 6,7,8 9,", {{1, 2}}},         // bad number, no comma, split at the first comma, no y
        {"1e1,2", {{10, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_point_list(c.text), c.expected);
    }
}

TEST(CommandStrings, PathDataReadsTheFiveCommandsAndDropsBrokenOnes) {
    const std::vector<PathStep> steps = parse_path_data("M 0 0\tL 10 0\nC 1 2 3 4 5 6 Q 7 8 9 10 Z m 1 1 L x 2 L 3 3");
    ASSERT_EQ(steps.size(), 6U);
    EXPECT_EQ(std::get<MoveTo>(steps[0]).to, (Point{0, 0}));
    EXPECT_EQ(std::get<LineTo>(steps[1]).to, (Point{10, 0}));
    const auto& cubic = std::get<CubicTo>(steps[2]);
    EXPECT_EQ(cubic.first, (Point{1, 2}));
    EXPECT_EQ(cubic.second, (Point{3, 4}));
    EXPECT_EQ(cubic.to, (Point{5, 6}));
    const auto& quad = std::get<QuadTo>(steps[3]);
    EXPECT_EQ(quad.control, (Point{7, 8}));
    EXPECT_EQ(quad.to, (Point{9, 10}));
    EXPECT_TRUE(std::holds_alternative<Close>(steps[4]));
    // "m" is no command; "L x 2" consumed its two tokens and was dropped.
    EXPECT_EQ(std::get<LineTo>(steps[5]).to, (Point{3, 3}));
}

TEST(CommandStrings, PathDataWithTooFewNumbersEndsWithoutTheCommand) {
    EXPECT_TRUE(parse_path_data("M 1").empty());
    EXPECT_EQ(parse_path_data("M 1 2 C 1 2 3").size(), 1U);
}

TEST(CommandStrings, StopListColoursAreHexadecimalWithAnOptionalPlus) {
    struct Case {
        std::string text;
        std::vector<GradientStop> expected;
    };
    const std::vector<Case> cases{
        {"0,ffff0000 1,ff0000ff", {{0, 0xffff0000U}, {1, 0xff0000ffU}}},
        {"0.5,+80ffffff", {{0.5, 0x80ffffffU}}},
        {"0,+ 1,0x12 2,1ffffffff 3,zz 4,ff", {{4, 0xffU}}},  // lone sign, prefix, too large, not hex
        {"x,ff 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_stop_list(c.text), c.expected);
    }
}

TEST(CommandStrings, DashListsSkipWhatIsNoNumber) {
    EXPECT_EQ(parse_dash_list("4 2 x 1.5"), (std::vector<double>{4, 2, 1.5}));
    EXPECT_TRUE(parse_dash_list("").empty());
}

TEST(CommandStrings, DecimalsMustFillTheWholeText) {
    EXPECT_EQ(parse_decimal("-2.25"), -2.25);
    EXPECT_EQ(parse_decimal("+3"), 3);
    EXPECT_FALSE(parse_decimal("3px"));
    EXPECT_FALSE(parse_decimal(""));
    EXPECT_FALSE(parse_decimal(" 3"));
}

} // namespace command_strings_test
