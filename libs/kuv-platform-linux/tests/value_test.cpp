/*
 * Checks how Value is written to and read from the D-Bus wire format, and how its signatures and
 * accessors behave. The helpers marshal and unmarshal wrap a Writer and a Reader, so a test can go
 * from value to bytes and back or feed in bytes made by hand. Limits and refusals are compared by
 * their exact error, which keeps one failure from passing for another. The last tests work on
 * values in memory, without any bytes.
 */
#include <kuv/platform-linux/value.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kuv::dbus {
namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
// function with a result. The streamed text is evaluated only on failure, so error() is not called
// on a success.
Bytes marshal(const Value& value, bool big_endian = false) {
    Writer writer(big_endian);
    auto ok = value.marshal(writer);
    EXPECT_TRUE(ok.has_value()) << ok.error().display();
    return writer.bytes();
}

Error marshal_error(const Value& value) {
    Writer writer;
    auto ok = value.marshal(writer);
    EXPECT_FALSE(ok.has_value());
    // An unexpected success has no error to return. Error::closed() takes its place, so the
    // caller's comparison with a protocol error has something to work on.
    return ok ? Error::closed() : ok.error();
}

Result<Value> unmarshal(const Bytes& bytes, std::string_view signature, bool big_endian = false) {
    Reader reader(bytes, big_endian);
    auto value = Value::unmarshal(reader, signature);
    // Leftover bytes count as a fault only after a successful read. After an error the reader may
    // have stopped anywhere, so its position is not checked.
    if (value) {
        EXPECT_TRUE(reader.at_end());
    }
    return value;
}

// Starts from one byte and wraps it once per turn, so count is the number of variant levels around
// it. The outer signature stays "v" at any depth above zero.
Value nested_in_variants(int count) {
    Value value(std::uint8_t{1});
    for (int i = 0; i < count; ++i) value = Value::variant(value);
    return value;
}

TEST(Value, RoundTripsEveryKindInBothByteOrders) {
    // Several numbers are picked to expose a wrong width or sign: 4000000000 does not fit a signed
    // 32-bit integer, and 9000000000 does not fit 32 bits at all. The last value nests an array of
    // structures in a variant, so alignment inside containers is covered in both byte orders.
    const Value values[] = {
        Value(std::uint8_t{200}),
        Value(true),
        Value(std::int16_t{-2}),
        Value(std::uint16_t{0x0102}),
        Value(std::int32_t{-70000}),
        Value(std::uint32_t{4000000000u}),
        Value(std::int64_t{-5000000000}),
        Value(std::uint64_t{9000000000u}),
        Value(1.25),
        Value::string("grüße"),
        Value::object_path("/a/b"),
        Value::signature_text("a{sv}"),
        Value::array("x", {Value(std::int64_t{1}), Value(std::int64_t{2})}),
        Value::structure({Value(std::uint8_t{1}), Value::string("x"), Value(2.5)}),
        Value::string_dict({{"count", Value(std::int64_t{3})}, {"name", Value::string("n")}}),
        Value::variant(Value::array("(iiay)", {Value::structure({Value(1), Value(1), Value::byte_array(Bytes{1, 2, 3, 4})})})),
    };
    for (bool big_endian : {false, true}) {
        for (const Value& value : values) {
            SCOPED_TRACE(value.signature() + (big_endian ? " big-endian" : " little-endian"));
            auto back = unmarshal(marshal(value, big_endian), value.signature(), big_endian);
            ASSERT_TRUE(back.has_value()) << back.error().display();
            EXPECT_EQ(*back, value);
        }
    }
}

TEST(Value, WritesIntegersInTheWritersByteOrder) {
    EXPECT_EQ(marshal(Value(std::uint16_t{0x0102}), true), (Bytes{0x01, 0x02}));
    EXPECT_EQ(marshal(Value(std::uint16_t{0x0102}), false), (Bytes{0x02, 0x01}));
    // D-Bus writes a boolean as a 32-bit integer, hence four bytes for one flag.
    EXPECT_EQ(marshal(Value(true)), (Bytes{1, 0, 0, 0}));
}

TEST(Value, EmptyArrayStillWritesElementPaddingAndKeepsItsType) {
    Bytes bytes = marshal(Value::array("x"));
    // Four bytes hold the length 0 and four more pad to the 8-byte alignment of a 64-bit element.
    // The padding is written even with no elements and is not counted in the length.
    EXPECT_EQ(bytes, Bytes(8, 0));
    auto back = unmarshal(bytes, "ax");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, Value::array("x"));
    EXPECT_EQ(back->signature(), "ax");
}

TEST(Value, NestsAtMostSixtyFourDeepInBothDirections) {
    // 64 levels are the last that pass, and one more is refused on writing, before any bytes could
    // reach a reader.
    Bytes deepest = marshal(nested_in_variants(64));
    EXPECT_TRUE(unmarshal(deepest, "v").has_value());
    EXPECT_EQ(marshal_error(nested_in_variants(65)), Error::protocol("value nests too deeply"));

    // 65 variants written by hand: each level is signature "v" then the next.
    Bytes too_deep;
    for (int i = 0; i < 65; ++i) too_deep.insert(too_deep.end(), {1, 'v', 0});
    too_deep.insert(too_deep.end(), {1, 'y', 0, 7});
    EXPECT_EQ(unmarshal(too_deep, "v").error(), Error::protocol("value nests too deeply"));
}

// Strings of 1 MiB each on the wire (length, bytes, NUL), the last one
// `extra` bytes longer: few values, so the limit is cheap to reach.
Value mebibyte_strings(std::size_t count, std::size_t extra) {
    // The 4-byte length and the closing NUL account for the 5 subtracted. Each string then takes
    // exactly 2^20 bytes, a multiple of 4, so no padding creeps in between items. The count must
    // be at least 1, because the last item is replaced below.
    std::vector<Value> items(count, Value::string(std::string((1u << 20) - 5, 'a')));
    items.back() = Value::string(std::string((1u << 20) - 5 + extra, 'a'));
    return Value::array("s", std::move(items));
}

TEST(Value, ArraysOfExactlySixtyFourMebibytesAreTheLimit) {
    constexpr std::size_t limit = 0x4000000;
    Value at_limit = mebibyte_strings(64, 0);
    Bytes bytes = marshal(at_limit);
    // 64 strings of 2^20 bytes make 0x4000000 bytes. The extra 4 are the array's own length field,
    // which does not count towards the limit.
    EXPECT_EQ(bytes.size(), 4 + limit);
    auto back = unmarshal(bytes, "as");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->as_array()->size(), 64u);

    EXPECT_EQ(marshal_error(mebibyte_strings(64, 1)), Error::protocol("array longer than 64 MiB"));
    // In little-endian order this length reads 0x04000001, one above the limit. No items follow,
    // so the expected error also shows that the limit is tested before the missing data is
    // noticed.
    Bytes over = {0x01, 0x00, 0x00, 0x04};
    EXPECT_EQ(unmarshal(over, "ay").error(), Error::protocol("array longer than 64 MiB"));
}

TEST(Value, RefusesWhatCannotBeWritten) {
    struct Case {
        const char* what;
        Value value;
        std::string message;
    };
    // The factories accept bad content, and it is marshal that refuses it. The explicit length 3
    // keeps the NUL inside the first string. In the last case 254 letters plus two parentheses
    // give a signature of 256 characters, one too many.
    const Case cases[] = {
        {"NUL in string", Value::string(std::string("a\0b", 3)), "string contains a NUL byte"},
        {"invalid UTF-8", Value::string("\xff"), "string is not UTF-8"},
        {"bad path", Value::object_path("/a/"), "invalid object path /a/"},
        {"bad signature", Value::signature_text("h"), "unsupported type code h in signature"},
        {"two element types", Value::array("ii"), "array element signature ii is not a single complete type"},
        {"mismatched item", Value::array("i", {Value::string("x")}), "array item s does not match element signature i"},
        {"empty struct", Value::structure({}), "a struct needs at least one field"},
        {"container key", Value::dict_entry(Value::array("i"), Value(1)), "dict entry key must be a basic type"},
        {"long variant type", Value::variant(Value::structure(std::vector<Value>(254, Value(1)))),
         "signature longer than 255 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(marshal_error(c.value), Error::protocol(c.message));
    }
}

TEST(Value, RefusesMalformedInputWithItsMessage) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string signature;
        std::string message;
    };
    // Bytes are read as little-endian. In "padding past end" the inner structure must start at
    // offset 8, but the message ends after one byte. In "item overrun" enough bytes follow, yet a
    // 4-byte integer does not fit the stated array length of 2, so the array's end has to be
    // checked as well as the message's.
    const Case cases[] = {
        {"boolean 2", {2, 0, 0, 0}, "b", "boolean holds 2"},
        {"short int", {1, 2}, "i", "message truncated"},
        {"no byte", {}, "y", "message truncated"},
        {"padding past end", {9}, "(y(y))", "message truncated in padding"},
        {"interior NUL", {3, 0, 0, 0, 'a', 0, 'b', 0}, "s", "string is not NUL-terminated"},
        {"no NUL", {1, 0, 0, 0, 'a', 'b'}, "s", "string is not NUL-terminated"},
        {"string past end", {0xff, 0xff, 0xff, 0xff, 'a'}, "s", "message truncated"},
        {"not UTF-8", {1, 0, 0, 0, 0xff, 0}, "s", "string is not UTF-8"},
        {"bad object path", {2, 0, 0, 0, 'a', 'b', 0}, "o", "invalid object path ab"},
        {"signature no NUL", {1, 'i', 'i'}, "g", "signature is not NUL-terminated"},
        {"signature not text", {1, 0xff, 0}, "g", "signature is not ASCII"},
        {"bad signature", {1, 'h', 0}, "g", "unsupported type code h in signature"},
        {"array past end", {8, 0, 0, 0, 1, 2}, "ay", "array runs past the message"},
        {"item overrun", {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "ai", "array items overrun the array length"},
        {"variant of two", {2, 'i', 'i', 0, 1, 0, 0, 0, 1, 0, 0, 0}, "v", "variant signature is not a single complete type"},
        {"variant of none", {0, 0}, "v", "empty signature"},
        {"unknown type", {0}, "h", "cannot read type h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = unmarshal(c.bytes, c.signature);
        // Stops the test here, since asking a successful result for its error would not be valid.
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error(), Error::protocol(c.message));
    }
}

TEST(Value, IgnoresTheContentOfPaddingBytes) {
    // The integer must begin at offset 4, so three filler bytes follow the 7. Their nonzero
    // content is skipped rather than rejected.
    auto value = unmarshal(Bytes{7, 0xaa, 0xbb, 0xcc, 5, 0, 0, 0}, "(yi)");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, Value::structure({Value(std::uint8_t{7}), Value(5)}));
}

TEST(Value, MatchesOnlyItsExactSignature) {
    Value pixmap = Value::structure({Value(1), Value(2), Value::byte_array(Bytes{})});
    EXPECT_TRUE(pixmap.matches_signature("(iiay)"));
    EXPECT_FALSE(pixmap.matches_signature("(ii)"));
    EXPECT_FALSE(pixmap.matches_signature("(iiayi)"));
    // An empty structure matches nothing, not even "()", which fits the rule that a structure
    // needs at least one field to be written.
    EXPECT_FALSE(Value::structure({}).matches_signature("()"));
    EXPECT_TRUE(Value::dict_entry(Value::string("k"), Value::variant(Value(1))).matches_signature("{sv}"));
    EXPECT_FALSE(Value::dict_entry(Value::string("k"), Value(1)).matches_signature("{sv}"));
    EXPECT_TRUE(Value::variant(Value::string("x")).matches_signature("v"));
    // With no items to look at, the declared element type decides, so an empty string array does
    // not pass for an integer array.
    EXPECT_FALSE(Value::array("s").matches_signature("ai"));
    EXPECT_FALSE(Value(1).matches_signature("ii"));
    // A malformed signature simply does not match; it is not reported as an error.
    EXPECT_FALSE(Value(1).matches_signature("("));
}

TEST(Value, AccessorsLookThroughVariants) {
    Value wrapped = Value::variant(Value::variant(Value::object_path("/x")));
    // Both variant layers are looked through, and object paths and signatures count as text just
    // as strings do.
    EXPECT_EQ(wrapped.as_str(), "/x");
    EXPECT_EQ(Value::variant(Value::signature_text("i")).as_str(), "i");
    EXPECT_FALSE(Value(1).as_str().has_value());
    ASSERT_NE(Value::variant(Value::array("i", {Value(3)})).as_array(), nullptr);
    // The value is a temporary that ends with this statement, so the pointer into it is used
    // within the same expression and not stored.
    EXPECT_EQ(Value::variant(Value::array("i", {Value(3)})).as_array()->size(), 1u);
    ASSERT_NE(Value::variant(Value::structure({Value(3)})).as_struct(), nullptr);
    EXPECT_EQ(Value(1).as_array(), nullptr);
}

TEST(Value, StringDictKeepsOrderAndFiltersByWantedNames) {
    std::vector<std::pair<std::string, Value>> pairs = {{"b", Value(1)}, {"a", Value(2)}, {"c", Value(3)}};
    Value all = Value::string_dict(pairs);
    EXPECT_EQ(all.signature(), "a{sv}");
    ASSERT_EQ(all.as_array()->size(), 3u);
    EXPECT_EQ(all.as_array()->at(0), Value::dict_entry(Value::string("b"), Value::variant(Value(1))));

    // The wanted names act as a filter only. Although "c" is asked for first, the result keeps the
    // order of the pairs, "b" then "c", and drops "a".
    std::vector<std::string> wanted = {"c", "b"};
    Value some = Value::string_dict(pairs, wanted);
    ASSERT_EQ(some.as_array()->size(), 2u);
    EXPECT_EQ(some.as_array()->at(0), Value::dict_entry(Value::string("b"), Value::variant(Value(1))));
    EXPECT_EQ(some.as_array()->at(1), Value::dict_entry(Value::string("c"), Value::variant(Value(3))));
}

TEST(Value, CopiesDeeply) {
    Value original = Value::variant(Value::string("x"));
    Value copy = original;
    // Overwriting the original must not reach the copy. If both shared the value inside the
    // variant, the copy could lose its text here.
    original = Value(1);
    EXPECT_EQ(copy.as_str(), "x");
}

} // namespace
} // namespace kuv::dbus
