/*
 * Runs a table of byte strings through the lossy conversion, where ef bf bd, the encoding of
 * U+FFFD, marks each broken sequence.
 */
#include <kuv/base/utf8_lossy.hpp>

#include <gtest/gtest.h>

TEST(Utf8Lossy, KeepsValidTextAndReplacesEachBrokenSequenceOnce) {
    // The cut-off pair e2 82 gives one mark, while two stray continuation bytes give two.
    const struct {
        std::string_view bytes;
        std::string_view text;
    } cases[] = {
        {"plain \xc3\xa9", "plain \xc3\xa9"},
        {"\xe2\x82", "\xef\xbf\xbd"},
        {"a\xe2\x82z", "a\xef\xbf\xbdz"},
        {"\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xff", "\xef\xbf\xbd"},
        {"\xed\xa0\x80", "\xef\xbf\xbd"},  // a surrogate
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(kuv::utf8::lossy(c.bytes), c.text);
    }
}
