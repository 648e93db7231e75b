/*
 * Decodes D-Bus wire bytes into Value trees, guided by a type signature. Value::unmarshal switches
 * on the first type character, reads simple types directly and passes containers to helpers, which
 * call it back for their parts with depth + 1. They share one Reader whose position moves on with
 * every part, so parts must be read in wire order. The first failure ends the whole decode and is
 * returned unchanged through the levels above.
 */
#include <kuv/platform-linux/value.hpp>

#include "wire_limits.hpp"

#include "text.hpp"

#include <fmt/format.h>

#include <bit>
#include <cstring>

namespace kuv::dbus {

namespace {

// A view of the message buffer, not a copy; read_string and read_signature copy it before
// returning.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The bytes of a length-prefixed text and the NUL after them.
Result<std::string_view> read_terminated(Reader& reader, std::size_t length, const char* not_terminated) {
    // Using >= leaves room for the NUL: with 5 bytes left, length 5 is refused because 6 are
    // needed. It also keeps length + 1 from overflowing.
    if (length >= reader.size() - reader.position()) return protocol_failure("message truncated");
    auto bytes = reader.read_bytes(length + 1);
    if (!bytes) return std::unexpected(bytes.error());
    std::string_view text = as_text(bytes->first(length));
    // A NUL inside the text is refused as well, with the same message as a missing one at the end.
    if (bytes->back() != 0 || text.find('\0') != std::string_view::npos) return protocol_failure(not_terminated);
    return text;
}

Result<std::string> read_string(Reader& reader) {
    auto length = reader.read_u32();
    if (!length) return std::unexpected(length.error());
    auto text = read_terminated(reader, *length, "string is not NUL-terminated");
    if (!text) return std::unexpected(text.error());
    if (!detail::is_utf8(*text)) return protocol_failure("string is not UTF-8");
    return std::string(*text);
}

Result<std::string> read_signature(Reader& reader) {
    // Signatures have a one-byte length, where strings have four, so they hold at most 255
    // characters.
    auto length = reader.read_u8();
    if (!length) return std::unexpected(length.error());
    auto text = read_terminated(reader, *length, "signature is not NUL-terminated");
    if (!text) return std::unexpected(text.error());
    if (!detail::is_utf8(*text)) return protocol_failure("signature is not ASCII");
    if (auto valid = Signature::validate(*text); !valid) return std::unexpected(valid.error());
    return std::string(*text);
}

Result<Value> read_array(Reader& reader, std::string_view element, int depth) {
    auto count = reader.read_u32();
    if (!count) return std::unexpected(count.error());
    if (*count > max_array_bytes) return protocol_failure("array longer than 64 MiB");
    // The count leaves out the padding before the first element, so this must come before end is
    // computed, and it applies to empty arrays too. If the count ends at offset 4 and elements
    // align to 8, a count of 16 gives an end of 24.
    if (auto aligned = reader.align(Signature::alignment(element)); !aligned) return std::unexpected(aligned.error());
    if (*count > reader.size() - reader.position()) return protocol_failure("array runs past the message");
    std::size_t end = reader.position() + *count;
    std::vector<Value> items;
    while (reader.position() < end) {
        auto item = Value::unmarshal(reader, element, depth + 1);
        if (!item) return item;
        items.push_back(std::move(*item));
    }
    // Items are bounded by the message, not by the array, so one can cross the end: a count of 6
    // with "u" elements reads 8 bytes and is refused here.
    if (reader.position() > end) return protocol_failure("array items overrun the array length");
    // The element type is kept so that an empty array still knows what it holds.
    return Value::array(std::string(element), std::move(items));
}

Result<Value> read_struct(Reader& reader, std::string_view members, int depth) {
    // Structs start on an 8-byte boundary whatever their members are.
    if (auto aligned = reader.align(8); !aligned) return std::unexpected(aligned.error());
    std::vector<Value> fields;
    while (!members.empty()) {
        auto split = Signature::split_first(members);
        if (!split) return std::unexpected(split.error());
        auto field = Value::unmarshal(reader, split->first, depth + 1);
        if (!field) return field;
        fields.push_back(std::move(*field));
        members = split->second;
    }
    return Value::structure(std::move(fields));
}

// Whatever follows the key type is passed on whole as the value type, so inner must hold exactly
// two complete types, such as "sv".
Result<Value> read_dict_entry(Reader& reader, std::string_view inner, int depth) {
    if (auto aligned = reader.align(8); !aligned) return std::unexpected(aligned.error());
    auto split = Signature::split_first(inner);
    if (!split) return std::unexpected(split.error());
    auto key = Value::unmarshal(reader, split->first, depth + 1);
    if (!key) return key;
    auto value = Value::unmarshal(reader, split->second, depth + 1);
    if (!value) return value;
    return Value::dict_entry(std::move(*key), std::move(*value));
}

// The type comes from the message itself, so variants inside variants do not show in the outer
// signature; only the depth count limits them.
Result<Value> read_variant(Reader& reader, int depth) {
    auto signature = read_signature(reader);
    if (!signature) return std::unexpected(signature.error());
    auto split = Signature::split_first(*signature);
    if (!split) return std::unexpected(split.error());
    // A signature such as "ii" is valid in itself but names two values, and a variant holds one.
    if (!split->second.empty()) return protocol_failure("variant signature is not a single complete type");
    auto inner = Value::unmarshal(reader, split->first, depth + 1);
    if (!inner) return inner;
    return Value::variant(std::move(*inner));
}

// Reads the unsigned form and converts it to T, so the 32-bit pattern 0xFFFFFFFF becomes -1 for
// type "i".
template <class T, class Read>
Result<Value> read_number(Read read) {
    auto raw = read();
    if (!raw) return std::unexpected(raw.error());
    return Value(static_cast<T>(*raw));
}

} // namespace

// The signature must be one complete type: simple types look only at its first character, and the
// bracketed ones drop the last character without looking at it.
Result<Value> Value::unmarshal(Reader& reader, std::string_view signature, int depth) {
    if (depth > max_nesting) return protocol_failure("value nests too deeply");
    // Must come before signature[0] is read.
    if (signature.empty()) return protocol_failure(fmt::format("cannot read type {}", signature));
    switch (signature[0]) {
    case 'y': return read_number<std::uint8_t>([&] { return reader.read_u8(); });
    case 'b': {
        auto raw = reader.read_u32();
        if (!raw) return std::unexpected(raw.error());
        // A boolean takes four bytes on the wire, of which only the values 0 and 1 are allowed.
        if (*raw > 1) return protocol_failure(fmt::format("boolean holds {}", *raw));
        return Value(*raw == 1);
    }
    case 'n': return read_number<std::int16_t>([&] { return reader.read_u16(); });
    case 'q': return read_number<std::uint16_t>([&] { return reader.read_u16(); });
    case 'i': return read_number<std::int32_t>([&] { return reader.read_u32(); });
    case 'u': return read_number<std::uint32_t>([&] { return reader.read_u32(); });
    case 'x': return read_number<std::int64_t>([&] { return reader.read_u64(); });
    case 't': return read_number<std::uint64_t>([&] { return reader.read_u64(); });
    case 'd': {
        auto raw = reader.read_u64();
        if (!raw) return std::unexpected(raw.error());
        // Reinterprets the 64 bits as a double; a cast would convert the integer's value instead.
        return Value(std::bit_cast<double>(*raw));
    }
    case 's': {
        auto text = read_string(reader);
        if (!text) return std::unexpected(text.error());
        return Value::string(std::move(*text));
    }
    case 'o': {
        auto text = read_string(reader);
        if (!text) return std::unexpected(text.error());
        if (!is_valid_object_path(*text)) return protocol_failure(fmt::format("invalid object path {}", *text));
        return Value::object_path(std::move(*text));
    }
    case 'g': {
        auto text = read_signature(reader);
        if (!text) return std::unexpected(text.error());
        return Value::signature_text(std::move(*text));
    }
    // Everything after the "a" is the element type, so "a(iiay)" is read as an array of "(iiay)".
    case 'a': return read_array(reader, signature.substr(1), depth);
    // Strips the brackets, so "(iiay)" is passed on as "iiay".
    case '(': return read_struct(reader, signature.substr(1, signature.size() - 2), depth);
    case '{': return read_dict_entry(reader, signature.substr(1, signature.size() - 2), depth);
    case 'v': return read_variant(reader, depth);
    default: return protocol_failure(fmt::format("cannot read type {}", signature));
    }
}

} // namespace kuv::dbus
