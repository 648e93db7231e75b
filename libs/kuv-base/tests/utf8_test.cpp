/*
 * Tests UTF-8 validation against a table of good and malformed strings, encoding and decoding
 * against each other, and boundaries and trimming on short literals.
 */
#include <kuv/base/utf8.hpp>

#include <gtest/gtest.h>

namespace {

TEST(Utf8, ValidityRejectsMalformedForms) {
    struct Case { std::string_view bytes; bool valid; };
    // "seven b" is seven bytes long, so the two-byte character after it lies across the end of the
    // first run of eight. The literal "a\x80" "b" is split because b is a hex digit and would
    // otherwise join the escape.
    const Case cases[] = {
        {"plain", true}, {"\u00e9\u20ac\U0001F600", true}, {"", true},
        {"\xc3", false},            // truncated
        {"\xc0\xaf", false},        // overlong
        {"\xed\xa0\x80", false},    // surrogate
        {"\xf4\x90\x80\x80", false},// beyond U+10FFFF
        {"\x80", false},            // stray continuation
        {"ascii \u00e9 then \u20ac!", true},
        {"ascii then \xc3", false}, {"a\x80" "b", false}, {"\xe2\x82 ascii after", false},
        // Runs of eight ASCII bytes are checked at once: sequences inside and across them.
        {"sixteen ascii by\u00e9tes after it", true}, {"seven b\u00e9ight more bytes", true},
        {"nine byte\x80" "s then more ascii", false}, {"seven b\xc3(ight more bytes", false},
        {"long ascii text ending in a broken sequence\xe2\x82", false},
    };
    for (const auto& c : cases) {
        // Prints the bytes escaped, so malformed input stays readable in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(kuv::utf8::is_valid(c.bytes), c.valid);
    }
}

TEST(Utf8, AppendRoundTripsThroughDecode) {
    // One code point for each encoded length, from one byte to four.
    for (char32_t cp : {U'a', U'\u00e9', U'\u20ac', U'\U0001F600'}) {
        std::string text;
        kuv::utf8::append(text, cp);
        auto decoded = kuv::utf8::decode(text, 0);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->code_point, cp);
        EXPECT_EQ(decoded->length, text.size());
    }
}

TEST(Utf8, BoundariesAndTrim) {
    // The first character takes bytes 0 and 1, so offset 1 lies inside it; offset 3, the end of
    // the text, counts as a boundary.
    std::string_view text = "\u00e9x";
    EXPECT_TRUE(kuv::utf8::is_char_boundary(text, 0));
    EXPECT_FALSE(kuv::utf8::is_char_boundary(text, 1));
    EXPECT_TRUE(kuv::utf8::is_char_boundary(text, 2));
    EXPECT_TRUE(kuv::utf8::is_char_boundary(text, 3));
    EXPECT_EQ(kuv::utf8::trim("\u2003 a b\u3000\n"), "a b");
    EXPECT_EQ(kuv::utf8::trim(" \u200b "), "\u200b");  // zero width space is not White_Space
}

} // namespace
