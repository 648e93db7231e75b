/*
 * Checks small rules that the rest of a program relies on: locale tags from the environment, URL
 * remainders, the capture scale and the pixel sizes made with it, pen pressure, and the merging of
 * accessibility records with the cleaning of their texts. Most tests walk a table of inputs and
 * expected results. Those that depend on environment variables set them through ScopedEnv, except
 * that the capture scale is fixed at its first reading, so its text rules are tested through
 * parse_capture_scale instead.
 */
#include <kuv/spec/accessibility.hpp>
#include <kuv/spec/capture_scale.hpp>
#include <kuv/spec/locale.hpp>
#include <kuv/spec/pointer.hpp>
#include <kuv/spec/url_scheme.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Tags = std::vector<std::string>;
using kuv::testing::ScopedEnv;

// The four variables stand in the order in which they contribute tags. An empty optional means the
// variable is unset.
struct LocaleCase {
    const char* name;
    std::optional<std::string> language, lc_all, lc_messages, lang;
    Tags tags;
};

TEST(SystemLocales, NormaliseAndKeepTheFirstOccurrence) {
    // Each variable adds its tags, so LC_ALL does not hide the others. A value is cut at its dot,
    // which takes a following modifier with it: "sr_RS.UTF-8@latin" gives sr-RS, while
    // "sr_RS@latin" keeps the modifier. In the row on repeats, LANGUAGE already supplies fr-FR and
    // de, so LC_MESSAGES and LANG add nothing.
    const LocaleCase cases[] = {
        {"nothing set", {}, {}, {}, {}, {}},
        {"list then LANG", "de:en", {}, {}, "fr_FR.UTF-8", {"de", "en", "fr-FR"}},
        {"codeset dropped", {}, {}, {}, "en_US.UTF-8", {"en-US"}},
        {"modifier after a codeset dropped", {}, {}, {}, "sr_RS.UTF-8@latin", {"sr-RS"}},
        {"modifier without a codeset kept", {}, {}, {}, "sr_RS@latin", {"sr-RS@latin"}},
        {"C and POSIX give nothing", "C", "POSIX", "C.UTF-8", {}, {}},
        {"empty pieces skipped", "de::en:", {}, {}, {}, {"de", "en"}},
        {"repeats listed once", "fr_FR:de", {}, "de", "fr_FR.UTF-8", {"fr-FR", "de"}},
        {"variables in their order", {}, "it_IT", "pt_BR", "es_ES", {"it-IT", "pt-BR", "es-ES"}},
        {"text that is not UTF-8 skipped", std::string("d\xFF"), {}, {}, "nl_NL", {"nl-NL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All four variables are set or cleared for each case; otherwise the locale of the machine
        // running the test would add tags.
        ScopedEnv env{{"LANGUAGE", c.language}, {"LC_ALL", c.lc_all}, {"LC_MESSAGES", c.lc_messages}, {"LANG", c.lang}};
        EXPECT_EQ(kuv::system_locales(), c.tags);
    }
}

TEST(UrlWithoutScheme, CutsAtTheFirstSeparator) {
    // Later separators belong to the remainder, and text without a separator comes back whole.
    const std::pair<std::string, std::string> cases[] = {
        {"ostrel://list/42", "list/42"},
        {"no separator here", "no separator here"},
        {"a://b://c", "b://c"},
        {"://", ""},
        {"", ""},
    };
    for (const auto& [url, rest] : cases) EXPECT_EQ(kuv::url_without_scheme(url), rest) << url;
}

TEST(CaptureScale, AcceptsFiniteNumbersFromHalfToFour) {
    // Both limits are included. Whitespace is dropped at the ends but not accepted inside, and the
    // whole text must be a number, so "2x" is refused. A single plus sign is allowed; hexadecimal,
    // which strtod would take, is not.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"2", 2.0},     {" 2 ", 2.0},    {"\t1.5\n", 1.5}, {"0.5", 0.5},   {"4", 4.0},
        {"+3", 3.0},    {"4e0", 4.0},    {".75", 0.75},    {"0.49", {}},   {"4.01", {}},
        {"inf", {}},    {"-inf", {}},    {"nan", {}},      {"two", {}},    {"", {}},
        {"2x", {}},     {"2 2", {}},     {"-2", {}},       {"+-2", {}},    {"0x2", {}},
    };
    for (const auto& [value, scale] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(kuv::parse_capture_scale(value), scale);
    }
}

TEST(CaptureScale, IsReadOncePerProcess) {
    const auto first = kuv::capture_scale();
    // The new value is chosen to be valid and different from the first result, so a second reading
    // of the variable would show up as a changed scale.
    ScopedEnv env{{"KUV_CAPTURE_SCALE", first == 2.0 ? "3" : "2"}};
    EXPECT_EQ(kuv::capture_scale(), first);
}

TEST(ScaledPixelSize, RoundsUpAndSaturates) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
    struct Case {
        double width, height, scale;
        kuv::PixelSize size;
    };
    // Sizes are multiplied by the scale and then rounded up, so 100.2 becomes 101 and 0.1 still
    // gets one pixel. Negative and NaN products become 0, and a NaN scale empties both sides.
    // Products past the 32-bit range, infinity included, stop at the maximum, because converting
    // them directly to an integer would be undefined behaviour.
    const Case cases[] = {
        {100.2, 50, 1, {101, 50}}, {100, 50, 2, {200, 100}}, {10, 10, 0.5, {5, 5}},   {0.1, 0.9, 1, {1, 1}},
        {-5, 5, 1, {0, 5}},        {nan, 5, 1, {0, 5}},      {5, 5, nan, {0, 0}},     {1e12, 1, 1, {max, 1}},
        {INFINITY, 1, 1, {max, 1}}, {4294967295.0, 0, 1, {max, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.scale);
        EXPECT_EQ(kuv::scaled_pixel_size(c.width, c.height, c.scale), c.size);
    }
}

TEST(Pointer, PressureIsLimitedToZeroToOne) {
    // Both ends of the range appear as inputs too and must come through unchanged.
    const std::pair<double, double> cases[] = {{-0.5, 0.0}, {0.0, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {3.0, 1.0}};
    for (const auto& [reported, limited] : cases) EXPECT_EQ(kuv::limit_pressure(reported), limited) << reported;
}

// Takes the record by value and returns the altered copy, so cases can be derived from stored
// without touching it.
template <class Change>
kuv::Accessibility changed(kuv::Accessibility record, Change&& change) {
    change(record);
    return record;
}

TEST(AccessibilityMerge, TakesWhatTheIncomingRecordSetsAndNeverClearsFlags) {
    using kuv::Accessibility;
    // Starts with every kind of value filled in, including a role with a detail, a flag that is
    // true and a selection, so that an unwanted loss in a merge becomes visible.
    const Accessibility stored{"Save", "Saves the list", "3 items", "save_button", Accessibility::role_heading, 2, true,
                               false, Accessibility::selected_true};
    struct Case {
        const char* name;
        Accessibility incoming;
        Accessibility merged;
    };
    // Role and detail travel together: a new button role resets the heading's detail 2 to 0, and a
    // detail arriving without a role is ignored. Codes from role_count upwards count as no role,
    // and role_tab_list is the highest that is still accepted.
    const Case cases[] = {
        {"empty record changes nothing", {}, stored},
        {"texts replace",
         changed({}, [](Accessibility& a) { a.label = "Store"; a.identifier = "store_button"; }),
         changed(stored, [](Accessibility& a) { a.label = "Store"; a.identifier = "store_button"; })},
        {"a role replaces role and detail", changed({}, [](Accessibility& a) { a.role = Accessibility::role_button; }),
         changed(stored, [](Accessibility& a) { a.role = Accessibility::role_button; a.role_detail = 0; })},
        {"a code past the roles is ignored with its detail",
         changed({}, [](Accessibility& a) { a.role = Accessibility::role_count; a.role_detail = 3; }), stored},
        {"the highest code is ignored", changed({}, [](Accessibility& a) { a.role = 255; }), stored},
        {"the last role replaces", changed({}, [](Accessibility& a) { a.role = Accessibility::role_tab_list; }),
         changed(stored, [](Accessibility& a) { a.role = Accessibility::role_tab_list; a.role_detail = 0; })},
        {"a detail without a role is ignored", changed({}, [](Accessibility& a) { a.role_detail = 4; }), stored},
        {"flags are or-ed in", changed({}, [](Accessibility& a) { a.flag = true; }),
         changed(stored, [](Accessibility& a) { a.flag = true; })},
        {"texts lose the isolation marks a localised message puts around its placeables",
         changed({}, [](Accessibility& a) {
             // The marks are removed inside the text as well as at its ends, while the
             // right-to-left letters between them stay.
             a.label = "Remove #\u2068errands\u2069";
             a.description = "\u20662\u2069 items, \u2067\u05e9\u05dc\u05d5\u05dd\u2069";
         }),
         changed(stored, [](Accessibility& a) {
             a.label = "Remove #errands";
             a.description = "2 items, \u05e9\u05dc\u05d5\u05dd";
         })},
        {"selection replaces unless unset",
         changed({}, [](Accessibility& a) { a.selected = Accessibility::selected_false; }),
         changed(stored, [](Accessibility& a) { a.selected = Accessibility::selected_false; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // merge changes the record in place, so each case needs a fresh copy of stored.
        Accessibility record = stored;
        record.merge(c.incoming);
        EXPECT_EQ(record, c.merged);
    }
}

// Only the four isolation marks go: other characters of the same lead
// bytes (the word joiner U+2060, the function application U+2061) and a
// mark cut short at the end stay.
TEST(SpokenText, DropsTheIsolationMarksAlone) {
    // In UTF-8 the marks U+2066 to U+2069 are E2 81 followed by A6 to A9, while U+2060 and U+2061
    // end in A0 and A1, so the third byte decides. The cut text ends before that byte, and its two
    // bytes must be kept without reading beyond the end.
    const std::pair<const char*, const char*> cases[] = {
        {"\u2068Buy milk\u2069", "Buy milk"},
        {"a\u2066b\u2067c\u2068d\u2069e", "abcde"},
        {"word\u2060joiner\u2061", "word\u2060joiner\u2061"},
        {"cut \xE2\x81", "cut \xE2\x81"},
        {"", ""},
    };
    for (const auto& [text, spoken] : cases) EXPECT_EQ(kuv::spoken_text(text), spoken) << text;
}

} // namespace
