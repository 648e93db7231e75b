// The few UTF-8 operations the framework needs on std::string texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::utf8 {

// One decoded character and the number of bytes it took.
struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// Decodes the character that starts at `offset`; none when the bytes there
// are not well-formed UTF-8 (overlong forms and surrogates included).
std::optional<Decoded> decode(std::string_view text, std::size_t offset);

bool is_valid(std::string_view text);

// True when `offset` is the start of a character or the end of the text.
bool is_char_boundary(std::string_view text, std::size_t offset);

void append(std::string& out, char32_t code_point);

// The Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Removes White_Space characters from both ends of valid UTF-8 text.
std::string_view trim(std::string_view text);

} // namespace kuv::utf8
