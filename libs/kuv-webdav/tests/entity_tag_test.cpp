/*
 * Checks that entity tags come back from parsing byte for byte or are refused with one error code,
 * and which request headers a precondition yields. Parsed tags feed the if_match precondition,
 * whose headers can still fail to build.
 */
#include <kuv/webdav/entity_tag.hpp>

#include <gtest/gtest.h>

namespace kuv::webdav {
namespace {

TEST(EntityTag, ParsesQuotedTagsWithOrWithoutWeakPrefix) {
    // An empty tag and the non-ASCII bytes C3 A9 pass between the quotes.
    for (std::string_view text : {"\"abc\"", "W/\"abc\"", "\"\"", "\"\xC3\xA9\"", "\"a!#~\""}) {
        SCOPED_TRACE(text);
        auto tag = EntityTag::parse(text);
        ASSERT_TRUE(tag.has_value());
        EXPECT_EQ(tag->text(), text);
    }
}

TEST(EntityTag, RefusesMalformedTags) {
    // The weak prefix is case-sensitive, so a lower-case w/ is refused.
    for (std::string_view text : {"", "\"", "abc", "\"abc", "W/abc", "W/\"", "w/\"abc\"", "\"a b\"", "\"a\tb\"",
                                  "\"a\"b\"", "\"a\x7F\""}) {
        SCOPED_TRACE(text);
        auto tag = EntityTag::parse(text);
        ASSERT_FALSE(tag.has_value());
        EXPECT_EQ(tag.error().code(), "dav.invalid_etag");
    }
}

TEST(EntityTag, WeaknessIsThePrefixOnly) {
    EXPECT_TRUE(EntityTag::parse("W/\"x\"")->is_weak());
    EXPECT_FALSE(EntityTag::parse("\"W/x\"")->is_weak());
}

TEST(Precondition, Headers) {
    EXPECT_EQ(Precondition::none().headers(), http::Headers{});
    EXPECT_EQ(Precondition::if_absent().headers(), (http::Headers{{"If-None-Match", "*"}}));
    EXPECT_EQ(Precondition::if_match(*EntityTag::parse("\"t\"")).headers(), (http::Headers{{"If-Match", "\"t\""}}));
    // If-Match needs a strong comparison, so a weak tag parses and builds a precondition, but
    // asking for its headers fails.
    auto weak = Precondition::if_match(*EntityTag::parse("W/\"t\"")).headers();
    ASSERT_FALSE(weak.has_value());
    EXPECT_EQ(weak.error().code(), "dav.invalid_etag");
}

}  // namespace
}  // namespace kuv::webdav
