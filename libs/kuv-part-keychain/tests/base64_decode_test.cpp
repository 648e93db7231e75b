/*
 * Checks that decode_base64_secret gives back the bytes passed to base64::encode and returns no
 * value for malformed text.
 */
#include "base64_decode.hpp"

#include <kuv/base/base64.hpp>

#include <gtest/gtest.h>

namespace kuv::keychain {
namespace {

TEST(DecodeBase64Secret, RoundTripsEncodedBytes) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the length, so the last sample stays three bytes instead of ending at
    // its NUL.
    for (std::string_view bytes : {""sv, "a"sv, "ab"sv, "abc"sv, "abcd"sv, "\0\xFF\x10"sv}) {
        SCOPED_TRACE(bytes);
        auto decoded = detail::decode_base64_secret(base64::encode(bytes));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->view(), bytes);
    }
    // Low bits left over in a padded group are ignored.
    EXPECT_EQ(detail::decode_base64_secret("YR==")->as_text(), "a");
}

TEST(DecodeBase64Secret, RefusesMalformedText) {
    // "YQ==" alone is valid, so its doubled form tests padding before the final group.
    for (std::string_view text : {"abc", "ab=c", "a===", "====", "YQ==YQ==", "a*cd", "ab\ncd", "YQ=a"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(detail::decode_base64_secret(text).has_value());
    }
}

}  // namespace
}  // namespace kuv::keychain
