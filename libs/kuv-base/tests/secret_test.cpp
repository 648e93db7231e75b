/*
 * Checks that a Secret owns its bytes through copies, moves and wipes, that it can hold bytes that
 * are no text, and that the two free wipe functions zero a raw buffer and a string. Each test
 * builds its own values, so the tests share no state.
 */
#include <kuv/base/secret.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace kuv {
namespace {

TEST(Secret, HoldsACopyAndMovesOut) {
    std::string text = "app password";
    auto secret = Secret::from_text(text);
    text[0] = 'X';
    EXPECT_EQ(secret.as_text(), "app password");
    Secret moved = std::move(secret);
    EXPECT_EQ(moved.as_text(), "app password");
    EXPECT_EQ(secret.size(), 0u);  // NOLINT: a moved-from secret is empty
    moved.wipe();
    EXPECT_EQ(moved.size(), 0u);
}

TEST(Secret, CopiesAreSecretsOfTheirOwn) {
    const auto original = Secret::from_text("pw");
    Secret copy = original;
    EXPECT_EQ(copy.view(), "pw");
    // Equal contents must sit at different addresses; with a shared buffer the wipe below would
    // also empty the original.
    EXPECT_NE(copy.bytes().data(), original.bytes().data());
    copy.wipe();
    EXPECT_EQ(original.view(), "pw") << "wiping a copy leaves the original";
    copy = original;
    copy = copy;  // NOLINT: assignment to itself keeps the bytes
    EXPECT_EQ(copy.view(), "pw");
}

TEST(Secret, ConcatenatesPieces) {
    EXPECT_EQ(Secret::concat({"user", ":", Secret::from_text("pw").view()}).view(), "user:pw");
    // The explicit length 2 keeps the NUL in the piece; from the bare literal the view would stop
    // after one byte.
    EXPECT_EQ(Secret::concat({std::string_view("a\0", 2), "b"}).view(), std::string_view("a\0b", 3));
    EXPECT_EQ(Secret::concat({"", ""}).size(), 0u);
}

TEST(Secret, TextOnlyWhenUtf8) {
    // 0xFF occurs nowhere in UTF-8, so the text form is refused while the view still gives both
    // bytes.
    const std::uint8_t bytes[] = {0xFF, 0x00};
    EXPECT_FALSE(Secret(bytes).as_text().has_value());
    EXPECT_EQ(Secret(bytes).view(), std::string_view("\xFF\0", 2));
    EXPECT_EQ(Secret().as_text(), "");
}

TEST(Secret, WipeBytesZeroes) {
    char buffer[8] = "secret!";
    wipe_bytes(buffer, sizeof buffer);
    for (char c : buffer) EXPECT_EQ(c, 0);
}

TEST(Secret, WipeStringZeroesTheWholeBufferInPlace) {
    std::string text(64, 'p');
    text.resize(10);  // spare capacity that still holds the old bytes
    // Taken before the wipe, since the emptied string's size no longer tells how far the old bytes
    // reached.
    const char* buffer = text.data();
    const auto capacity = text.capacity();
    wipe_string(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), buffer) << "the buffer is kept, so it can be looked at";
    EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char c) { return c == '\0'; }));
}

}  // namespace
}  // namespace kuv
