// The D-Bus type-signature grammar as this implementation accepts it: the
// twelve basic types, arrays, structs, dict entries and variants, nested at
// most 64 deep. UNIX_FD (h) is refused.
#pragma once

#include <kuv/platform-linux/error.hpp>

#include <cstddef>
#include <string_view>
#include <utility>

namespace kuv::dbus {

// The type codes of the basic types, in the order of Value's alternatives.
inline constexpr std::string_view basic_type_codes = "ybnqiuxtdsog";

// Maximum number of containers around a type, in signatures and values.
inline constexpr int max_nesting = 64;

class Signature final {
public:
    Signature() = delete;

    // Length in bytes of the single complete type that starts the text.
    static Result<std::size_t> parse_single(std::string_view text, int depth = 0);
    // At most 255 bytes of zero or more single complete types.
    static Result<void> validate(std::string_view text);
    // The first single complete type and the rest of the text.
    static Result<std::pair<std::string_view, std::string_view>> split_first(std::string_view text);
    // Alignment of a type on the wire, from the first character of its signature.
    static std::size_t alignment(std::string_view text);
};

bool is_basic_type_code(char code);

// "/" or "/"-separated non-empty elements of [A-Za-z0-9_], no trailing "/".
bool is_valid_object_path(std::string_view text);

} // namespace kuv::dbus
