#include <kuv/base/json_string.hpp>

#include <gtest/gtest.h>

namespace {

TEST(JsonString, EscapesOnlyWhatJsonRequires) {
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
        std::string out = "x";
        kuv::write_json_string(c.text, out);
        EXPECT_EQ(out, "x" + std::string(c.literal));
    }
}

}  // namespace
