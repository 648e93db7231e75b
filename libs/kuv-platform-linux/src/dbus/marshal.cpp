/*
 * Encodes a value tree into the D-Bus wire format. Value::marshal checks the depth and visits the
 * stored alternative with a Marshaller, whose container cases call marshal again one level deeper.
 * Content is checked while it is written, so after a failure the writer still holds a partial
 * value and its bytes must not be sent.
 */
#include <kuv/platform-linux/value.hpp>

#include "wire_limits.hpp"

#include "text.hpp"

#include <fmt/format.h>

#include <bit>
#include <concepts>
#include <type_traits>
#include <cstring>

namespace kuv::dbus {

namespace {

// Strings reach the bus only as valid UTF-8: a bus daemon drops a client
// that sends anything else.
Result<void> write_string(Writer& writer, std::string_view text) {
    // A NUL ends the string on the wire, so one inside the text is refused.
    if (text.find('\0') != std::string_view::npos) return protocol_failure("string contains a NUL byte");
    if (text.size() > 0xFFFFFFFFu) return protocol_failure("string too long");
    if (!detail::is_utf8(text)) return protocol_failure("string is not UTF-8");
    writer.put_u32(static_cast<std::uint32_t>(text.size()));
    writer.put_bytes(text);
    writer.put_u8(0);
    return {};
}

// Unlike a string, a signature has a one-byte length, which is why it is validated before the
// cast.
Result<void> write_signature(Writer& writer, std::string_view text) {
    if (auto valid = Signature::validate(text); !valid) return valid;
    writer.put_u8(static_cast<std::uint8_t>(text.size()));
    writer.put_bytes(text);
    writer.put_u8(0);
    return {};
}

Result<void> write_array(Writer& writer, const Value::Array& array, int depth) {
    auto length = Signature::parse_single(array.element);
    if (!length) return std::unexpected(length.error());
    // A text such as ii parses as one type of length 1 but has size 2, and is refused.
    if (*length != array.element.size())
        return protocol_failure(fmt::format("array element signature {} is not a single complete type", array.element));
    // Padding comes before the position is taken, so that placeholder is exactly where the length
    // sits.
    writer.pad(4);
    std::size_t placeholder = writer.position();
    writer.put_u32(0);
    writer.pad(Signature::alignment(array.element));
    // The length leaves out the padding before the first element, so counting starts here. Two
    // 64-bit items in an array at position 0 have their length at 0, start at 8 and end at 24,
    // which gives 16. The padding is written for an empty array too.
    std::size_t start = writer.position();
    for (const Value& item : array.items) {
        if (!item.matches_signature(array.element))
            return protocol_failure(fmt::format("array item {} does not match element signature {}", item.signature(),
                                    array.element));
        if (auto written = item.marshal(writer, depth + 1); !written) return written;
    }
    std::size_t count = writer.position() - start;
    if (count > max_array_bytes) return protocol_failure("array longer than 64 MiB");
    writer.patch_u32(placeholder, static_cast<std::uint32_t>(count));
    return {};
}

// One overload for each kind of stored value. The plain bool overload wins over the integral
// template, which would otherwise write a boolean as a single byte.
struct Marshaller {
    Writer& writer;
    int depth;

    template <std::integral T>
    Result<void> operator()(T v) {
        using Unsigned = std::make_unsigned_t<T>;
        if constexpr (sizeof(T) == 1) writer.put_u8(static_cast<Unsigned>(v));
        else if constexpr (sizeof(T) == 2) writer.put_u16(static_cast<Unsigned>(v));
        else if constexpr (sizeof(T) == 4) writer.put_u32(static_cast<Unsigned>(v));
        else writer.put_u64(static_cast<Unsigned>(v));
        return {};
    }
    // Booleans travel as 32-bit 0 or 1.
    Result<void> operator()(bool v) {
        writer.put_u32(v ? 1 : 0);
        return {};
    }
    Result<void> operator()(double v) {
        // The bit pattern is sent unchanged, so NaN and negative zero survive.
        writer.put_u64(std::bit_cast<std::uint64_t>(v));
        return {};
    }
    Result<void> operator()(const Value::String& v) { return write_string(writer, v.text); }
    Result<void> operator()(const Value::ObjectPath& v) {
        if (!is_valid_object_path(v.text)) return protocol_failure(fmt::format("invalid object path {}", v.text));
        return write_string(writer, v.text);
    }
    Result<void> operator()(const Value::Signature& v) { return write_signature(writer, v.text); }
    Result<void> operator()(const Value::Array& v) { return write_array(writer, v, depth); }
    Result<void> operator()(const Value::Struct& v) {
        if (v.fields.empty()) return protocol_failure("a struct needs at least one field");
        // Structs start at a multiple of 8 whatever their first field is; dict entries do the
        // same.
        writer.pad(8);
        for (const Value& field : v.fields)
            if (auto written = field.marshal(writer, depth + 1); !written) return written;
        return {};
    }
    Result<void> operator()(const Value::DictEntry& v) {
        if (!v.key->is_basic()) return protocol_failure("dict entry key must be a basic type");
        writer.pad(8);
        if (auto written = v.key->marshal(writer, depth + 1); !written) return written;
        return v.value->marshal(writer, depth + 1);
    }
    // The inner value's signature goes first, as a reader has no other way to learn the type.
    Result<void> operator()(const Value::Variant& v) {
        if (auto written = write_signature(writer, v.inner->signature()); !written) return written;
        return v.inner->marshal(writer, depth + 1);
    }
};

} // namespace

Result<void> Value::marshal(Writer& writer, int depth) const {
    // Bounds the recursion, since arrays, structs, dict entries and variants each add one level.
    if (depth > max_nesting) return protocol_failure("value nests too deeply");
    return std::visit(Marshaller{writer, depth}, m_data);
}

} // namespace kuv::dbus
