/*
 * Checks how memory sizes are read, first as text and then as JSON values. Text goes to
 * parse_memory_size, which gives a byte count or nothing. JSON goes to read_input, which takes
 * whole numbers and size texts and otherwise gives an error message.
 */
#include <kuv/script-protocol/memory.hpp>

#include <gtest/gtest.h>

namespace {

using kuv::script::memory::parse_memory_size;
using kuv::script::memory::read_input;

TEST(MemorySize, TextsAndTheirByteCounts) {
    struct Case { std::string_view text; std::optional<std::uint64_t> bytes; };
    // 1.5KiB is 1.5 × 1024 = 1536, while 1.5kb is 1.5 × 1000 = 1500. A fraction has to come out as
    // whole bytes: 1.0001K would be 1000.1 and is refused. 2^64 - 1 is the largest count accepted.
    const Case cases[] = {
        {"500MB", 500000000}, {"1G", 1000000000}, {"512MiB", 536870912}, {"1.5KiB", 1536},
        {"1.5kb", 1500}, {"2", 2}, {"2.0", 2}, {" 10 mb ", 10000000}, {"16TiB", 16 * 1099511627776ull},
        {"3 b", 3}, {"1Tb", 1000000000000}, {"\u3000" "7K\u2003", 7000},
        {"18446744073709551615", 18446744073709551615ull}, {"18446744073709551616", std::nullopt},
        {"0.5", std::nullopt}, {"1.0001K", std::nullopt}, {".5K", std::nullopt}, {"5.", std::nullopt},
        {"5.K", std::nullopt}, {"1..5", std::nullopt}, {"1.2.3", std::nullopt}, {"-5", std::nullopt},
        {"+5", std::nullopt}, {"1e6", std::nullopt}, {"MB", std::nullopt}, {"10 M B", std::nullopt},
        {"5 KI", std::nullopt}, {"", std::nullopt}, {"1p", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_memory_size(c.text), c.bytes);
    }
    // 10^k and N × F must fit in 128 bits even when the count would fit.
    EXPECT_EQ(parse_memory_size("1." + std::string(38, '0')), 1u);
    // 2^128 is about 3.4 × 10^38, so 10^38 above still fits and 10^39 does not.
    EXPECT_EQ(parse_memory_size("1." + std::string(39, '0')), std::nullopt);
    // The value is just 1000 bytes, but 10^38 × 1000 passes 128 bits.
    EXPECT_EQ(parse_memory_size("1." + std::string(38, '0') + "kb"), std::nullopt);
}

TEST(MemorySize, JsonInputs) {
    using Json = nlohmann::json;
    EXPECT_EQ(read_input(Json(0)), 0u);
    EXPECT_EQ(read_input(Json(18446744073709551615ull)), 18446744073709551615ull);
    EXPECT_EQ(read_input(Json("1.5kb")), 1500u);
    const std::string untagged = "data did not match any variant of untagged enum Input";
    // 500.0 is refused although it is whole, because its JSON form is floating point.
    for (const Json& refused : {Json(-1), Json(1.5), Json(500.0), Json(true), Json::array(), Json::object()}) {
        EXPECT_EQ(read_input(refused).error(), untagged);
    }
    EXPECT_EQ(read_input(Json("abc")).error(),
              "memory size must be a non-negative whole byte count within u64, e.g. 500MB, 1G, or 512MiB");
}

} // namespace
