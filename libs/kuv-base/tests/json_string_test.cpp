/*
 * Checks that text is written as a quoted JSON string literal appended to an output string. Valid
 * text is escaped only where JSON demands it, and broken UTF-8 is replaced.
 */
#include <kuv/base/json_string.hpp>

#include <gtest/gtest.h>

namespace {

TEST(JsonString, EscapesOnlyWhatJsonRequires) {
    // The explicit length 3 keeps the leading zero byte, which would otherwise end the text.
    // Delete, the slash and the accented letter pass through unescaped.
    const struct {
        std::string_view text;
        std::string_view literal;
    } cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {"say \"hi\" \\ now", R"("say \"hi\" \\ now")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f / caf\xC3\xA9", "\"\x7f / caf\xC3\xA9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        // The text already there proves that the writer appends.
        std::string out = "x";
        kuv::write_json_string(c.text, out);
        EXPECT_EQ(out, "x" + std::string(c.literal));
    }
}

// Text from outside may hold bytes that are not UTF-8; the literal must stay
// valid JSON, so each broken sequence becomes one U+FFFD.
TEST(JsonString, WritesAReplacementCharacterForEachInvalidSequence) {
    // A truncated or ill-formed sequence gives one replacement as a whole, but two stray
    // continuation bytes give two. The quote after them must still be escaped.
    const struct {
        std::string_view text;
        std::string_view literal;
    } cases[] = {
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
        {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\""},
        {"overlong \xC0\xAF and \xED\xA0\x80 surrogate",
         "\"overlong \xEF\xBF\xBD and \xEF\xBF\xBD surrogate\""},
        {"\x80\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\\\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        std::string out;
        kuv::write_json_string(c.text, out);
        EXPECT_EQ(out, c.literal);
    }
}

}  // namespace
