/*
 * Checks the decimal arithmetic behind number formatting, then the texts built on it: locale-aware
 * numbers, plain forms and percent signs. The cases centre on exact ties, negative zero,
 * non-finite values and oversized digit counts. Rounding works on the shortest decimal text of a
 * double, while fixed_point_text rounds the stored binary value, so the two can differ for the
 * same input.
 */
#include <kuv/localization/decimal.hpp>
#include <kuv/localization/number_format.hpp>

#include <kuv/base/panic.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kuv::localization {
namespace {

// Needs a finite value, because from_double returns none for NaN and infinity and the result is
// dereferenced. The position is a power of ten: -2 keeps hundredths, 2 keeps hundreds.
std::string rounded(double value, int position) {
    auto decimal = *Decimal::from_double(value);
    decimal.round_half_even(position);
    return decimal.to_plain_string();
}

TEST(Decimal, ShortestDigitsOfADouble) {
    struct Case { double value; const char* text; int magnitude; };
    // The magnitude is the power of ten of the first non-zero digit, so 0.1 has -1 and 1234.5 has
    // 3. Zero counts as 0, and negative zero keeps its sign.
    const Case cases[] = {
        {0.1, "0.1", -1}, {1234.5, "1234.5", 3}, {0.0, "0", 0}, {-0.0, "-0", 0}, {-2.5, "-2.5", 0},
        {1e-5, "0.00001", -5}, {100.0, "100", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto decimal = Decimal::from_double(c.value);
        ASSERT_TRUE(decimal);
        EXPECT_EQ(decimal->to_plain_string(), c.text);
        EXPECT_EQ(decimal->magnitude(), c.magnitude);
    }
    EXPECT_FALSE(Decimal::from_double(std::nan("")));
    EXPECT_FALSE(Decimal::from_double(std::numeric_limits<double>::infinity()));
}

TEST(Decimal, RoundsHalfToEvenOnTheShortestDecimal) {
    struct Case { double value; int position; const char* text; };
    // A tie goes to the even neighbour: 1234.5 gives 1234 but 1235.5 gives 1236. 1.2501 lies above
    // the tie and goes up. 9.99 carries into a new leading digit and keeps the zero at the
    // rounding position, giving 10.0.
    const Case cases[] = {
        {1234.5, 0, "1234"}, {1235.5, 0, "1236"}, {0.125, -2, "0.12"}, {2.675, -2, "2.68"},
        {9.99, -1, "10.0"}, {2.5, 0, "2"}, {3.5, 0, "4"}, {0.4, 0, "0"}, {-1.25, -1, "-1.2"},
        {1.2501, -1, "1.3"}, {1234.0, 2, "1200"}, {0.5, 0, "0"}, {99.5, 0, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rounded(c.value, c.position), c.text);
    }
}

TEST(Decimal, TrimsAndPads) {
    auto decimal = *Decimal::from_double(9.99);
    decimal.round_half_even(-1);
    // Goes back to 10, not 1: only zeros after the point are removed.
    decimal.trim_end();
    EXPECT_EQ(decimal.to_plain_string(), "10");
    decimal.pad_end(-3);
    EXPECT_EQ(decimal.to_plain_string(), "10.000");
    // The count covers integer digits only, so three zeros are added in front of the two already
    // there.
    decimal.pad_start(5);
    EXPECT_EQ(decimal.to_plain_string(), "00010.000");
    decimal.trim_start();
    EXPECT_EQ(decimal.to_plain_string(), "10.000");
    decimal.pad_end(2);  // a positive position changes nothing
    EXPECT_EQ(decimal.to_plain_string(), "10.000");

    auto percent = *Decimal::from_double(0.125);
    // Moving 0.125 two places must not leave the old leading zero in front of 12.5.
    percent.multiply_pow10(2);
    percent.trim_start();
    EXPECT_EQ(percent.to_plain_string(), "12.5");
}

TEST(NumberForLocale, FormatsWithFixedFractionDigits) {
    struct Case { const char* tag; std::uint32_t digits; double value; const char* text; };
    // An unreadable or empty tag gives the fixed-point form without grouping, and non-finite
    // values read the same in English and German. Spanish groups only from five digits on, hence
    // 1234 beside 12.345.
    const Case cases[] = {
        {"en", 0, 1234.5, "1,234"},
        {"en", 0, 1235.5, "1,236"},
        {"en", 2, 0.125, "0.12"},
        {"en", 2, 2.675, "2.68"},
        {"en", 2, 1.0, "1.00"},
        {"de", 2, 1234.5, "1.234,50"},
        {"en", 0, std::nan(""), "NaN"},
        {"de", 0, std::numeric_limits<double>::infinity(), "inf"},
        {"en", 0, -std::numeric_limits<double>::infinity(), "-inf"},
        {"not a tag", 2, 1234.5, "1234.50"},
        {"", 2, 1234.5, "1234.50"},
        {"es", 0, 1234, "1234"},  // the locale's minimum grouping
        {"es", 0, 12345, "12.345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.text);
        EXPECT_EQ(format_number_for_locale(c.tag, c.digits, c.value), c.text);
    }
}

TEST(NumberForLocale, CapsFractionDigitsAtTwenty) {
    auto text = format_number_for_locale("en", 25, 0.5);
    EXPECT_EQ(text.size() - text.find('.') - 1, 20u);
    // 22 characters are the zero, the point and twenty digits; without the cap there would be
    // 70000 digits.
    EXPECT_EQ(format_number_for_locale("en", 70000, 0.5).size(), 22u);
}

TEST(NumberForLocale, UnreadableTagWithHugeCountIsOutOfRange) {
    EXPECT_THROW(
        {
            try {
                // The cap of twenty belongs to the locale path. An unreadable tag takes the plain
                // path, where a count this large ends in a Panic.
                format_number_for_locale("??", 70000, 1.0);
            } catch (const Panic& panic) {
                EXPECT_STREQ(panic.what(), "Formatting argument out of range");
                // Thrown again so that EXPECT_THROW sees the Panic after its text has been
                // compared.
                throw;
            }
        },
        Panic);
}

TEST(PlainForms, FixedPointAndShortest) {
    EXPECT_EQ(fixed_point_text(1234.5, 2), "1234.50");
    EXPECT_EQ(fixed_point_text(0.125, 2), "0.12");  // the real 0.125 is an exact tie
    // Here the result differs from the 2.68 of the locale-aware form, which treats 2.675 as an
    // exact tie.
    EXPECT_EQ(fixed_point_text(2.675, 2), "2.67");  // the real lies below the tie
    EXPECT_EQ(fixed_point_text(-1.5, 0), "-2");
    EXPECT_EQ(shortest_text(0.1), "0.1");
    // Large values are written out in full, with no exponent.
    EXPECT_EQ(shortest_text(1e21), "1000000000000000000000");
    EXPECT_EQ(shortest_text(-0.0), "-0");
}

TEST(PercentAffixes, PlacesTheSignByLanguage) {
    struct Case { const char* tag; const char* number; PercentAffixes affixes; };
    // Regions can override their language: fr-CH and de-LI drop the space that fr and de-AT have.
    // de-Latn-CH gets the German form although de_CH does not, and the upper-case FR gets the
    // plain sign. Arabic-Indic digits bring their own percent sign under en, while the extended
    // digits under fr leave the French form in place.
    const Case cases[] = {
        {"fr-FR", "25", {"", "\u202F%"}},
        {"fr", "25", {"", "\u202F%"}},
        {"fr-CH", "25", {"", "%"}},
        {"de-AT", "25", {"", "\u00A0%"}},
        {"de-LI", "25", {"", "%"}},
        {"de_CH", "25", {"", "%"}},
        {"de-Latn-CH", "25", {"", "\u00A0%"}},
        {"sv", "25", {"", "\u00A0%"}},
        {"tr", "25", {"%", ""}},
        {"eu", "25", {"%\u00A0", ""}},
        {"en-US", "25", {"", "%"}},
        {"fil", "25", {"", "%"}},
        {"FR", "25", {"", "%"}},
        {"en", "\u0662\u0665", {"", "\u066A"}},
        {"fr", "\u06F2\u06F5", {"", "\u202F%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(percent_affixes(c.tag, c.number), c.affixes);
    }
}

} // namespace
} // namespace kuv::localization
