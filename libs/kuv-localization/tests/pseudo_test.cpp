/*
 * Pins the helpers behind pseudo-locales to fixed results: accenting vowels, recognising a locale
 * tag by its ending, and removing the marks U+2068 and U+2069 while keeping the text between them.
 */
#include <kuv/localization/pseudo.hpp>

#include <gtest/gtest.h>

namespace kuv::localization {
namespace {

// Y counts as a vowel, and letters that already carry an accent pass through unchanged.
TEST(Pseudo, AccentsVowelsAndKeepsEverythingElse) {
    struct Case { const char* text; const char* pseudo; };
    const Case cases[] = {
        {"Save", "S\u00E1v\u00E9"},
        {"Yes", "\u00DD\u00E9s"},
        {"AEIOUY aeiouy", "\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD \u00E1\u00E9\u00ED\u00F3\u00FA\u00FD"},
        {"Ww \u00C4\u00F4 12.5%!", "Ww \u00C4\u00F4 12.5%!"},
        {"About \u2068Ada\u2069", "\u00C1b\u00F3\u00FAt \u2068\u00C1d\u00E1\u2069"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pseudo_localize(c.text), c.pseudo);
    }
    EXPECT_EQ(pseudo_suffix.size(), 13u);
}

// XA must be upper case, come last and follow another subtag, so neither XA alone nor a tag with
// an extension after it matches.
TEST(Pseudo, RecognisesPseudoLocaleTags) {
    EXPECT_TRUE(is_pseudo_locale("en-XA"));
    EXPECT_TRUE(is_pseudo_locale("de-DE-XA"));
    EXPECT_FALSE(is_pseudo_locale("en-xa"));
    EXPECT_FALSE(is_pseudo_locale("XA"));
    EXPECT_FALSE(is_pseudo_locale("en-XA-u-nu-latn"));
}

TEST(Pseudo, StripsIsolationMarks) {
    EXPECT_EQ(strip_isolation_marks("plain"), "plain");
    EXPECT_EQ(strip_isolation_marks("\u2068\u2069"), "");
    EXPECT_EQ(strip_isolation_marks("About \u2068Ada\u2069!"), "About Ada!");
}

} // namespace
} // namespace kuv::localization
