/*
 * Pins the exact text the JSON helpers produce for doubles, quoted strings and whole values.
 */
#include <kuv/script-protocol/json_text.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using kuv::script::format_double;

TEST(JsonText, ShortestDoubleForms) {
    struct Case { double value; std::string_view text; };
    // Plain digits are used up to 1e15, and 1e16 turns to the exponent form; among small values
    // 0.0001 stays plain and 1e-7 does not. Whole values in plain form keep a ".0".
    const Case cases[] = {
        {1.5, "1.5"}, {3.0, "3.0"}, {1e30, "1e30"}, {-0.0, "-0.0"}, {0.0, "0.0"}, {0.1, "0.1"},
        {1e-7, "1e-7"}, {0.0001, "0.0001"}, {123456789.125, "123456789.125"}, {1e15, "1000000000000000.0"},
        {1e16, "1e16"}, {1.8446744073709552e19, "1.8446744073709552e19"}, {5e-324, "5e-324"},
        {-2.5e-10, "-2.5e-10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_double(c.value), c.text);
        // Since -0.0 equals 0.0, the sign of zero is checked by the text comparison alone.
        EXPECT_EQ(std::strtod(std::string(c.text).c_str(), nullptr), c.value);
    }
}

TEST(JsonText, QuotedDebugForm) {
    EXPECT_EQ(kuv::script::quoted("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(kuv::script::quoted("\t\r\n\x01\u00e9\u2068"), R"("\t\r\n\u{1}é\u{2068}")");
}

TEST(JsonText, CompactWriting) {
    auto value = kuv::script::Json::parse(R"({"b":[1,-2,0.5,"\u0001\"",null],"a":{}})");
    // Members come out sorted by key, whatever their order in the input.
    EXPECT_EQ(kuv::script::to_json_text(value), R"({"a":{},"b":[1,-2,0.5,"\u0001\"",null]})");
}

} // namespace
