/*
 * Pins down the text form of a route: how it is split and decoded, how it is printed, and that
 * printing and parsing undo each other. Decoding is checked with hand-written cases and then
 * against ICU, by escaping byte sequences, decoding them and comparing the result with ICU's
 * repair of the same bytes.
 */
#include <kuv/nav/route.hpp>

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

using Segments = std::vector<std::string>;
using Query = std::vector<QueryItem>;

TEST(Route, ParsesPathsAndQueries) {
    struct Case {
        std::string text;
        Segments segments;
        Query query;
    };
    // Text is split before it is decoded, so "%2F" gives a slash inside a segment. Only the first
    // "?" and the first "=" of an item separate; empty segments and empty query parts vanish,
    // while "+" and "#" stand for themselves.
    const std::vector<Case> cases{
        {"", {}, {}},
        {"/", {}, {}},
        {"//", {}, {}},
        {"?", {}, {}},
        {"a//b/", {"a", "b"}, {}},
        {"a?b=1&&c", {"a"}, {{"b", "1"}, {"c", ""}}},
        {"a?x=1=2?y", {"a"}, {{"x", "1=2?y"}}},
        {"?=v", {}, {{"", "v"}}},
        {"a%2Fb/c", {"a/b", "c"}, {}},
        {"k%3Dv?x%26y=%3F", {"k=v"}, {{"x&y", "?"}}},
        {"a b/#+/é", {"a b", "#+", "é"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto route = Route::parse(c.text);
        EXPECT_EQ(route.segments, c.segments);
        EXPECT_EQ(route.query, c.query);
    }
}

TEST(Route, DecodesEscapesOnce) {
    struct Case {
        std::string text;
        std::string decoded;
    };
    // "%2541" gives "%41" and not "A", since the result is not decoded again. Incomplete or
    // non-hex escapes stay as text. Decoded bytes that are not UTF-8 are replaced: the truncated
    // "%E2%82" by one U+FFFD, "%E0%80%80" by three, as 80 cannot follow E0.
    const std::vector<Case> cases{
        {"%zz", "%zz"},     {"%4", "%4"},         {"%", "%"},           {"%4a", "J"},
        {"%4A", "J"},       {"%2541", "%41"},     {"%FF", "\uFFFD"},    {"%C3%A9", "é"},
        {"a%C3", "a\uFFFD"}, {"%E2%82", "\uFFFD"}, {"%E0%80%80", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percent_decode(c.text), c.decoded);
    }
}

TEST(Route, PrintsTheNormalForm) {
    EXPECT_EQ(Route::to_string({"a/b", "c"}, {}), "a%2Fb/c");
    EXPECT_EQ(Route::to_string({"é"}, {}), "é");
    EXPECT_EQ(Route::to_string({"a b"}, {}), "a b");
    EXPECT_EQ(Route::to_string({}, {{"k", "v&w"}}), "?k=v%26w");
    EXPECT_EQ(Route::to_string({"a"}, {{"flag", ""}}), "a?flag=");
    // An empty segment is printed but does not survive parsing, so such a route has no round trip.
    EXPECT_EQ(Route::to_string({"a", "", "b"}, {}), "a//b");
    EXPECT_EQ(Route::parse("a//b").segments, (Segments{"a", "b"}));
    EXPECT_EQ(percent_encode_route_component("%&/=?x"), "%25%26%2F%3D%3Fx");

    // Shows every normalization at once: needless escapes are decoded, needed ones get upper-case
    // digits, empty parts go, and "z" gains its "=".
    const auto normal = Route::parse("/%41//b%3d?%6B=%2f&&z");
    EXPECT_EQ(Route::to_string(normal.segments, normal.query), "A/b%3D?k=%2F&z=");
}

TEST(Route, RoundTripsThroughItsText) {
    // No route here has an empty segment, which parsing would drop. An empty query item is fine:
    // it prints as "=". Repeated names must keep their order.
    const std::vector<Route> routes{
        {{"a"}, {}},
        {{"a/b", "c?d", "e=f", "100%", "x&y"}, {{"k", "v"}, {"", ""}, {"k", "="}}},
        {{"é", " ", "#"}, {{"é&", "a=b?c"}}},
        {{}, {{"only", "query"}}},
    };
    for (const auto& route : routes) {
        const auto text = Route::to_string(route.segments, route.query);
        SCOPED_TRACE(text);
        EXPECT_EQ(Route::parse(text), route);
    }
}

// ICU's UTF-8 reader substitutes U+FFFD per maximal ill-formed subpart, as the
// decoder must.
std::string icu_repaired(const std::string& bytes) {
    // A byte yields at most one UTF-16 unit, so this has room to spare.
    std::vector<UChar> wide(bytes.size() * 2 + 4);
    int32_t wide_length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wide_length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    // One UTF-16 unit needs at most three bytes in UTF-8; a surrogate pair needs four for two
    // units.
    std::string narrow(static_cast<std::size_t>(wide_length) * 3 + 4, '\0');
    int32_t narrow_length = 0;
    u_strToUTF8(narrow.data(), static_cast<int32_t>(narrow.size()), &narrow_length, wide.data(), wide_length, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    narrow.resize(static_cast<std::size_t>(narrow_length));
    return narrow;
}

std::string escaped(const std::string& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char byte : bytes) {
        // `char` may be signed, and a negative value would index outside `digits`.
        const auto value = static_cast<unsigned char>(byte);
        text += {'%', digits[value >> 4], digits[value & 0xF]};
    }
    return text;
}

TEST(Route, ReplacesIllFormedBytesAsIcuDoes) {
    // Every pair of bytes, and each of them after a lead byte and before an
    // ASCII byte, covers truncated, overlong and surrogate sequences.
    const std::string leads[] = {"", "\xE0", "\xED", "\xF0", "\xF4", "\xF0\x90"};
    for (const auto& lead : leads) {
        for (int first = 0x80; first < 0x100; ++first) {
            // Steps of 15 give 18 values from 0x00 to 0xFF; zero is swapped for "x", the ASCII
            // byte after a cut sequence.
            for (int second = 0x00; second < 0x100; second += 0x0F) {
                std::string bytes = lead;
                bytes.push_back(static_cast<char>(first));
                bytes.push_back(static_cast<char>(second == 0 ? 'x' : second));
                const auto expected = icu_repaired(bytes);
                // Stops at the first mismatch instead of reporting thousands.
                if (percent_decode(escaped(bytes)) != expected) {
                    ADD_FAILURE() << "bytes " << escaped(bytes);
                    return;
                }
            }
        }
    }
}

} // namespace
} // namespace kuv
