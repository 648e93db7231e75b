/*
 * Checks the conversion between a day count from 1 January 1970 and a calendar date, in both
 * directions, first on chosen days and then against timegm over a long range. The calendar is the
 * Gregorian one extended backwards, with a year 0.
 */
#include <kuv/base/civil_days.hpp>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace kuv {
namespace {

TEST(CivilDays, KnownDaysBothWays) {
    struct Case {
        std::int64_t days;
        CivilDay date;
    };
    // Neighbouring counts straddle the places where an error of one day would show: 11016 is 29
    // February 2000 and 11017 is 1 March.
    const Case cases[] = {
        {0, {1970, 1, 1}},       {-1, {1969, 12, 31}},       {11'016, {2000, 2, 29}}, {11'017, {2000, 3, 1}},
        {-719'468, {0, 3, 1}},   {-719'469, {0, 2, 29}},     {-719'528, {0, 1, 1}},   {-719'529, {-1, 12, 31}},
        {2'932'896, {9999, 12, 31}}, {-141'427, {1582, 10, 15}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.days));
        EXPECT_EQ(civil_from_days(row.days), row.date);
        EXPECT_EQ(days_from_civil(row.date), row.days);
    }
}

TEST(CivilDays, AgreesWithTheCLibraryDayByDay) {
    // timegm counts the same proleptic days for every year it can hold.
    for (std::int64_t days = -800'000; days <= 3'000'000; days += 7) {
        // Steps of 7 days still land in every month, as none is shorter than 28.
        const CivilDay date = civil_from_days(days);
        std::tm fields{};
        // The C structure counts years from 1900 and months from 0.
        fields.tm_year = static_cast<int>(date.year - 1900);
        fields.tm_mon = date.month - 1;
        fields.tm_mday = date.day;
        ASSERT_EQ(timegm(&fields), days * 86'400) << days;
        ASSERT_GE(date.day, 1);
        ASSERT_LE(date.day, days_in_month(static_cast<std::int32_t>(date.year), date.month)) << days;
    }
}

TEST(CivilDays, MonthLengths) {
    EXPECT_EQ(days_in_month(2000, 2), 29);
    EXPECT_EQ(days_in_month(1900, 2), 28);
    EXPECT_EQ(days_in_month(2024, 2), 29);
    EXPECT_EQ(days_in_month(2023, 2), 28);
    // The leap rule holds for negative years as well.
    EXPECT_EQ(days_in_month(-4, 2), 29);
    EXPECT_EQ(days_in_month(2023, 4), 30);
    EXPECT_EQ(days_in_month(2023, 12), 31);
    // A month outside 1 to 12 gives 0.
    EXPECT_EQ(days_in_month(2023, 0), 0);
    EXPECT_EQ(days_in_month(2023, 13), 0);
}

} // namespace
} // namespace kuv
