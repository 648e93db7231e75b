/*
 * Checks NUMBER and DATETIME both inside messages and by direct call. format and
 * format_with_errors parse a source, equip a bundle for a language and format message "m", so
 * those tables compare finished text and, where it matters, the collected errors. The direct tests
 * pass datetime_function a span of positional values plus named options, and unwrap the result
 * with as_datetime. The last two tests cover format_date and the plain form, which need no bundle.
 */
#include <kuv/localization/functions.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace kuv::localization {
namespace {

using fluent::Args;
using fluent::Number;
using fluent::Value;

struct Formatted {
    std::string text;
    std::vector<std::string> errors;
};

// Formats `source` (one message "m", a single placeable so no isolation
// marks) in an equipped bundle of `language`.
Formatted format_with_errors(std::string_view source, const Args& args = {}, std::string language = "en") {
    // The source must hold a message "m" with a value: parse errors are dropped here and the
    // lookup is dereferenced directly.
    fluent::Bundle bundle(std::move(language));
    equip_bundle(bundle);
    bundle.add_resource(fluent::parse(source).first);
    Formatted formatted;
    formatted.text = bundle.format_pattern(*bundle.message("m")->value, &args, formatted.errors);
    return formatted;
}

std::string format(std::string_view source, const Args& args = {}, std::string language = "en") {
    // Errors are discarded, so a failed call shows up only as its braced name in the text.
    return format_with_errors(source, args, std::move(language)).text;
}

Args number_arg(double value) { return {{"n", Number{value, {}}}}; }

TEST(NumberFunction, FormatsWithItsOptions) {
    struct Case { const char* source; double n; const char* text; };
    // Ties round to the even digit: 2.5 gives 2, 3.5 gives 4, and 0.125 as a percentage is 12.5,
    // hence 12%. Without options at most three fraction digits are shown. Option values that are
    // not understood are ignored, such as useGrouping "no" or a digit count given as text.
    // Out-of-range counts are clamped: 30 integer digits become 21, and 0 significant digits act
    // as 1, so 0.0456 gives 0.05. A literal like -2.50 keeps the fraction digits it was written
    // with.
    const Case cases[] = {
        {"m = { $n }", 1234.5678, "1,234.568"},
        {"m = { NUMBER($n, maximumFractionDigits: 0) }", 2.5, "2"},
        {"m = { NUMBER($n, maximumFractionDigits: 0) }", 3.5, "4"},
        {"m = { NUMBER($n, style: \"percent\") }", 0.25, "25%"},
        {"m = { NUMBER($n, style: \"percent\") }", 0.125, "12%"},
        {"m = { NUMBER($n, style: \"percent\", maximumFractionDigits: 1) }", 0.125, "12.5%"},
        {"m = { NUMBER($n, minimumFractionDigits: 3) }", 1.5, "1.500"},
        {"m = { NUMBER($n, minimumFractionDigits: 1) }", 1.23456, "1.235"},
        {"m = { NUMBER($n, minimumIntegerDigits: 3) }", 7, "007"},
        {"m = { NUMBER($n, minimumIntegerDigits: 30) }", 7, "000,000,000,000,000,000,007"},
        {"m = { NUMBER($n, useGrouping: \"false\") }", 1234, "1234"},
        {"m = { NUMBER($n, useGrouping: \"no\") }", 1234, "1,234"},
        {"m = { NUMBER($n, style: \"currency\", currency: \"EUR\") }", 1234.5, "1,234.5"},
        {"m = { NUMBER($n, minimumFractionDigits: \"2\") }", 1.5, "1.5"},
        {"m = { NUMBER($n, maximumSignificantDigits: 2) }", 1234.5, "1,200"},
        {"m = { NUMBER($n, minimumSignificantDigits: 4) }", 1.5, "1.500"},
        {"m = { NUMBER($n, maximumSignificantDigits: 0) }", 0.0456, "0.05"},
        {"m = { NUMBER(\"12.5\") }", 0, "12.5"},
        {"m = { NUMBER(\" 12.5\") }", 0, "{NUMBER()}"},
        {"m = { NUMBER(\"inf\") }", 0, "inf"},
        {"m = { NUMBER() }", 0, "{NUMBER()}"},
        {"m = { NUMBER($n) }", std::nan(""), "NaN"},
        {"m = { -2.50 }", 0, "-2.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Rows whose source never mentions $n still pass it; the extra argument has no effect.
        EXPECT_EQ(format(c.source, number_arg(c.n)), c.text);
    }
}

TEST(NumberFunction, FollowsTheBundleLocale) {
    EXPECT_EQ(format("m = { $n }", number_arg(1234.5), "de"), "1.234,5");
    // French separates the number from the sign with a narrow no-break space, while Turkish below
    // puts the sign first.
    EXPECT_EQ(format("m = { NUMBER($n, style: \"percent\") }", number_arg(0.25), "fr"), "25\u202F%");
    EXPECT_EQ(format("m = { NUMBER($n, style: \"percent\") }", number_arg(0.25), "tr"), "%25");
    // The Arabic locale changes the digits themselves as well as the grouping and decimal
    // separators.
    EXPECT_EQ(format("m = { $n }", number_arg(1234.5), "ar-EG"), "\u0661\u066C\u0662\u0663\u0664\u066B\u0665");
}

TEST(NumberFunction, SelectsOrdinalCategories) {
    const char* source = "m = { NUMBER($n, type: \"ordinal\") ->\n [one] {$n}st\n [two] {$n}nd\n [few] {$n}rd\n *[other] {$n}th\n}";
    // The number sits beside literal text here, so it is wrapped in the isolation marks U+2068 and
    // U+2069; a lone placeable gets none.
    EXPECT_EQ(format(source, number_arg(22)), "\u206822\u2069nd");
    // 13 ends in 3 but its English ordinal category is "other", so the suffix is "th" and not
    // "rd".
    EXPECT_EQ(format(source, number_arg(13)), "\u206813\u2069th");
}

TEST(NumberFunction, FailedCallsAreDescribedInTheErrors) {
    // A failed call still yields text, its name in braces, so text and errors are compared
    // separately. The last row makes sure that a good call leaves the list empty.
    struct Case { const char* source; const char* text; std::vector<std::string> errors; };
    const Case cases[] = {
        {"m = { NUMBER() }", "{NUMBER()}", {"Invalid argument to NUMBER"}},
        {"m = { NUMBER(\" 12.5\") }", "{NUMBER()}", {"Invalid argument to NUMBER"}},
        {"m = { NUMBER(DATETIME(\"2024-03-05\")) }", "{NUMBER()}", {"Invalid argument to NUMBER"}},
        {"m = { DATETIME() }", "{DATETIME()}", {"Invalid argument to DATETIME"}},
        // The missing variable is the failure; the call that received it adds nothing.
        {"m = { NUMBER($missing) }", "{NUMBER()}", {"Unknown variable: $missing"}},
        {"m = { NUMBER($n) }", "3", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto formatted = format_with_errors(c.source, number_arg(3));
        EXPECT_EQ(formatted.text, c.text);
        EXPECT_EQ(formatted.errors, c.errors);
    }
}

// Unwraps in two steps, first the variant alternative and then the dynamic type. Null means a
// string, a number, an error or some other custom value; otherwise the returned pointer shares
// ownership with the value.
std::shared_ptr<const FluentDateTime> as_datetime(const Value& value) {
    const auto* custom = std::get_if<std::shared_ptr<const fluent::CustomValue>>(&value);
    if (!custom) return nullptr;
    return std::dynamic_pointer_cast<const FluentDateTime>(*custom);
}

TEST(DatetimeFunction, ReadsDatesTimesAndTimestamps) {
    struct Case { Value input; Args named; std::optional<FluentDateTime> expected; };
    auto dt = [](std::optional<CalendarDate> d, std::optional<TimeOfDay> t, std::optional<DateTimeStyle> ds,
                 std::optional<DateTimeStyle> ts) {
        FluentDateTime v;
        v.date = d;
        v.time = t;
        v.date_style = ds;
        v.time_style = ts;
        return v;
    };
    using S = DateTimeStyle;
    // Styles default to medium for a date and short for a time, and only for the parts that are
    // present. "none" clears a style but keeps the date, "full" is stored as Long, and an unknown
    // name leaves the default. Numbers are seconds since 1970: -1 must round down to the previous
    // day, giving 23:59:59, and 951782400 is exactly 11016 days, which lands on a leap day.
    const Case cases[] = {
        {std::string("2024-03-05"), {}, dt(CalendarDate{2024, 3, 5}, {}, S::Medium, {})},
        {std::string(" 2024-03-05T14:30 "), {}, dt(CalendarDate{2024, 3, 5}, TimeOfDay{14, 30, 0}, S::Medium, S::Short)},
        {std::string("2024-03-05 14:30"), {}, dt(CalendarDate{2024, 3, 5}, TimeOfDay{14, 30, 0}, S::Medium, S::Short)},
        {std::string("14:30:15"), {}, dt({}, TimeOfDay{14, 30, 15}, {}, S::Short)},
        {Number{0, {}}, {}, dt(CalendarDate{1970, 1, 1}, TimeOfDay{0, 0, 0}, S::Medium, S::Short)},
        {Number{-1, {}}, {}, dt(CalendarDate{1969, 12, 31}, TimeOfDay{23, 59, 59}, S::Medium, S::Short)},
        {Number{951782400, {}}, {}, dt(CalendarDate{2000, 2, 29}, TimeOfDay{0, 0, 0}, S::Medium, S::Short)},
        {std::string("2024-03-05"), {{"dateStyle", std::string("none")}}, dt(CalendarDate{2024, 3, 5}, {}, {}, {})},
        {std::string("2024-03-05T01:02"),
         {{"dateStyle", std::string("full")}, {"timeStyle", std::string("medium")}},
         dt(CalendarDate{2024, 3, 5}, TimeOfDay{1, 2, 0}, S::Long, S::Medium)},
        {std::string("2024-03-05"), {{"dateStyle", std::string("bogus")}}, dt(CalendarDate{2024, 3, 5}, {}, S::Medium, {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(as_datetime(c.input) ? "" : std::visit([](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) return v;
            else return std::string("number");
        }, c.input));
        auto result = as_datetime(datetime_function(std::span(&c.input, 1), c.named));
        // A null result must stop here, because the comparison and its failure text both
        // dereference it.
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, *c.expected) << result->debug_string();
    }
}

TEST(DatetimeFunction, UnreadableInputsComeBackUnchanged) {
    // Months need two digits, zone suffixes are not read, and hour 24 or minute 60 is out of
    // range. Such text is handed back as it came, so the message shows it and not an error.
    for (const char* text : {"2024-3-05", "2024-03-05T14:30Z", "24:00", "2024-03-05-01", "", "12:60"}) {
        SCOPED_TRACE(text);
        Value input = std::string(text);
        EXPECT_EQ(std::get<std::string>(datetime_function(std::span(&input, 1), {})), text);
    }
    Value nan = Number{std::nan(""), {}};
    // NaN never equals itself, so only the type of the returned value can be checked.
    EXPECT_TRUE(std::holds_alternative<Number>(datetime_function(std::span(&nan, 1), {})));
    // With no positional argument there is nothing to hand back, so this case does give an error.
    EXPECT_TRUE(std::holds_alternative<fluent::Error>(datetime_function({}, {})));
}

TEST(DatetimeFunction, FormatsInTheBundleLocaleOrPlainly) {
    struct Case { const char* source; const char* when; const char* language; const char* text; };
    // A style of "none" hides its part as long as the other part is still shown: the 09:05 row
    // writes only the time. With nothing left to show, the plain form appears, seconds included
    // when they are not zero. February 30 has the right shape but no place in the calendar, and it
    // too comes out plainly.
    const Case cases[] = {
        {"m = { DATETIME($d) }", "2024-03-05", "en", "Mar 5, 2024"},
        {"m = { DATETIME($d, dateStyle: \"long\") }", "2024-03-05", "en", "March 5, 2024"},
        {"m = { DATETIME($d, dateStyle: \"long\") }", "2024-03-05", "de", "5. März 2024"},
        {"m = { DATETIME($d, dateStyle: \"none\") }", "2024-03-05", "en", "2024-03-05"},
        {"m = { DATETIME($d) }", "2023-02-30", "en", "2023-02-30"},
        {"m = { DATETIME($d, dateStyle: \"none\") }", "2024-03-05 09:05", "en", "9:05\u202FAM"},
        {"m = { DATETIME($d, dateStyle: \"none\", timeStyle: \"none\") }", "2024-03-05 09:05:07", "en",
         "2024-03-05 09:05:07"},
        {"m = { DATETIME($d) }", "13:45", "de", "13:45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + std::string(" ") + c.when);
        EXPECT_EQ(format(c.source, {{"d", std::string(c.when)}}, c.language), c.text);
    }
}

// A date formatted outside a message reads as DATETIME writes it in one.
TEST(DatetimeFunction, FormatDateWritesTheDateAsTheFunctionDoes) {
    struct Case { CalendarDate date; DateTimeStyle style; const char* language; const char* text; };
    // The impossible date falls back to its plain digits here too; it neither fails nor rolls over
    // into March.
    const Case cases[] = {
        {{2024, 3, 5}, DateTimeStyle::Medium, "en", "Mar 5, 2024"},
        {{2024, 3, 5}, DateTimeStyle::Long, "de", "5. März 2024"},
        {{2023, 2, 30}, DateTimeStyle::Medium, "en", "2023-02-30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_date(c.date, c.style, c.language), c.text);
    }
}

TEST(DatetimeFunction, PlainFormShowsSecondsOnlyWhenSet) {
    FluentDateTime value;
    value.time = TimeOfDay{9, 5, 0};
    EXPECT_EQ(value.format_shared(), "09:05");
    value.time->second = 7;
    // The sign counts towards the four characters of the year, so -5 is padded to "-005".
    value.date = CalendarDate{-5, 1, 2};
    EXPECT_EQ(value.format_shared(), "-005-01-02 09:05:07");
}

} // namespace
} // namespace kuv::localization
