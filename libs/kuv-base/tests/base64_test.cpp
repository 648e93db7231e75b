/*
 * Checks base64 encoding with its padding, and that input counts as raw bytes.
 */
#include <kuv/base/base64.hpp>

#include <gtest/gtest.h>

namespace {

TEST(Base64, EncodesTheRfcVectors) {
    using namespace std::literals;
    // The sv suffix keeps the final zero byte, making three bytes that need no padding.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x00"sv, "//4A"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(kuv::base64::encode(bytes), text);
    }
}

}  // namespace
