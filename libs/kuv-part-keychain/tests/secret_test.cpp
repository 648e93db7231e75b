/*
 * Checks that Secret keeps its own copy of the bytes, gives them up on a move or wipe, and offers
 * text only for valid UTF-8. The remaining tests cover wipe_bytes and the base64 decoder that
 * produces a Secret.
 */
#include <kuv/part-keychain/secret.hpp>

#include "base64_decode.hpp"

#include <kuv/base/base64.hpp>

#include <gtest/gtest.h>

namespace kuv::keychain {
namespace {

TEST(Secret, HoldsACopyAndMovesOut) {
    std::string text = "app password";
    auto secret = Secret::from_text(text);
    // Changing the source afterwards shows that the secret does not refer to the caller's buffer.
    text[0] = 'X';
    EXPECT_EQ(secret.as_text(), "app password");
    Secret moved = std::move(secret);
    EXPECT_EQ(moved.as_text(), "app password");
    EXPECT_EQ(secret.size(), 0u);  // NOLINT: a moved-from secret is empty
    moved.wipe();
    EXPECT_EQ(moved.size(), 0u);
}

TEST(Secret, TextOnlyWhenUtf8) {
    // 0xFF cannot occur in UTF-8, so as_text gives none, whereas an empty secret gives an empty
    // text.
    const std::uint8_t bytes[] = {0xFF, 0x00};
    EXPECT_FALSE(Secret(bytes).as_text().has_value());
    EXPECT_EQ(Secret().as_text(), "");
}

TEST(Secret, WipeBytesZeroes) {
    // Seven characters and the terminating NUL fill all eight bytes.
    char buffer[8] = "secret!";
    wipe_bytes(buffer, sizeof buffer);
    for (char c : buffer) EXPECT_EQ(c, 0);
}

TEST(DecodeBase64Secret, RoundTripsEncodedBytes) {
    using namespace std::string_view_literals;
    for (std::string_view bytes : {""sv, "a"sv, "ab"sv, "abc"sv, "abcd"sv, "\0\xFF\x10"sv}) {
        SCOPED_TRACE(bytes);
        auto decoded = detail::decode_base64_secret(base64::encode(bytes));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(decoded->bytes().data()), decoded->size()), bytes);
    }
    // Low bits left over in a padded group are ignored.
    EXPECT_EQ(detail::decode_base64_secret("YR==")->as_text(), "a");
}

TEST(DecodeBase64Secret, RefusesMalformedText) {
    for (std::string_view text : {"abc", "ab=c", "a===", "====", "YQ==YQ==", "a*cd", "ab\ncd", "YQ=a"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(detail::decode_base64_secret(text).has_value());
    }
}

}  // namespace
}  // namespace kuv::keychain
