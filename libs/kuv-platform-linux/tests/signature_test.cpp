/*
 * Checks how D-Bus type signatures are parsed, validated, split and aligned, and which object
 * paths are accepted. parse_single and split_first deal with one complete type, while validate
 * takes a whole sequence of types and also limits its length. Refusals come back as protocol
 * errors whose texts are compared word for word, so rewording a message means changing it here
 * too. The tests share no state, and the loops name the current entry when a check fails.
 */
#include <kuv/platform-linux/signature.hpp>

#include <gtest/gtest.h>

#include <string>

namespace kuv::dbus {
namespace {

// The length must cover the whole text. The bare "{ys}" is accepted as a type of its own, outside
// an array.
TEST(Signature, ParsesSingleCompleteTypes) {
    for (std::string text : {"y", "ay", "a{sv}", "(ii)", "a(yv)", "v", "{ys}", "a{s(iay)}"}) {
        SCOPED_TRACE(text);
        auto length = Signature::parse_single(text);
        ASSERT_TRUE(length.has_value()) << length.error().display();
        EXPECT_EQ(*length, text.size());
    }
}

TEST(Signature, RefusesMalformedTypesWithTheirMessages) {
    struct Case {
        std::string text;
        std::string message;
    };
    // The message depends on where parsing stops: "a" lacks its element type and so reads as
    // empty, "{" fails at the missing key, and in "{s}" the brace stands where the value type is
    // due. The lone byte c3 is reported as the character U+00C3, in UTF-8 c3 83, which keeps the
    // message valid text.
    const Case cases[] = {
        {"a", "empty signature"},
        {"", "empty signature"},
        {"()", "empty struct in signature"},
        {"(i", "unterminated struct in signature"},
        {"(", "unterminated struct in signature"},
        {"{vs}", "dict entry key must be a basic type"},
        {"{", "dict entry key must be a basic type"},
        {"{sss}", "dict entry must hold exactly two types"},
        {"{s}", "unsupported type code } in signature"},
        {"h", "unsupported type code h in signature"},
        {")", "unsupported type code ) in signature"},
        {"m", "unsupported type code m in signature"},
        {"\xc3", "unsupported type code \xc3\x83 in signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto length = Signature::parse_single(c.text);
        ASSERT_FALSE(length.has_value());
        EXPECT_EQ(length.error(), Error::protocol(c.message));
    }
}

TEST(Signature, NestsAtMostSixtyFourContainersDeep) {
    // The 64th container is the last one allowed, for arrays and structs alike. The brackets below
    // are balanced, so depth is their only error.
    EXPECT_TRUE(Signature::parse_single(std::string(64, 'a') + "y").has_value());
    EXPECT_EQ(Signature::parse_single(std::string(65, 'a') + "y").error(), Error::protocol("signature nests too deeply"));
    EXPECT_EQ(Signature::parse_single(std::string(65, '(') + "y" + std::string(65, ')')).error(),
              Error::protocol("signature nests too deeply"));
}

TEST(Signature, ValidatesLengthAndEveryType) {
    // No types at all is a valid sequence, although parse_single refuses the empty text.
    EXPECT_TRUE(Signature::validate("").has_value());
    EXPECT_TRUE(Signature::validate("sa{sv}i").has_value());
    // A signature's length is sent as a single byte, hence the limit of 255.
    EXPECT_TRUE(Signature::validate(std::string(255, 'i')).has_value());
    EXPECT_EQ(Signature::validate(std::string(256, 'i')).error(), Error::protocol("signature longer than 255 bytes"));
    // The first type is good, so the error shows that checking goes on to the second.
    EXPECT_EQ(Signature::validate("sh").error(), Error::protocol("unsupported type code h in signature"));
}

TEST(Signature, SplitsTheFirstType) {
    auto split = Signature::split_first("a{sv}is");
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->first, "a{sv}");
    EXPECT_EQ(split->second, "is");
    EXPECT_FALSE(Signature::split_first("(").has_value());
}

// "as" gives 4 for the array's length field, whatever the element. "h" has an alignment even
// though the parser refuses it, and an empty text gives 1.
TEST(Signature, AlignmentFollowsTheFirstCharacter) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"(i)", 8}, {"{sv}", 8}, {"x", 8}, {"t", 8}, {"d", 8}, {"as", 4}, {"b", 4}, {"h", 4}, {"i", 4},
        {"o", 4},   {"s", 4},    {"u", 4}, {"n", 2}, {"q", 2}, {"y", 1},  {"g", 1}, {"v", 1}, {"", 1},
    };
    for (const auto& [text, alignment] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Signature::alignment(text), alignment);
    }
}

TEST(ObjectPath, FollowsTheElementRule) {
    // Elements hold ASCII letters, digits and underscores and may not be empty, so a trailing
    // slash is refused except in the root path itself.
    for (std::string valid : {"/", "/a", "/a/b_c/D9", "/StatusNotifierItem"}) EXPECT_TRUE(is_valid_object_path(valid)) << valid;
    for (std::string invalid : {"", "a", "/a/", "//", "/a//b", "/a-b", "/ä"}) EXPECT_FALSE(is_valid_object_path(invalid)) << invalid;
}

} // namespace
} // namespace kuv::dbus
