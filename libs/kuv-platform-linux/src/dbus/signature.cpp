/*
 * Parses D-Bus type signatures by recursive descent and checks object paths. parse_single measures
 * one complete type and returns its length in characters; validate and split_first use that length
 * to step through a sequence of types.
 */
#include <kuv/platform-linux/signature.hpp>

#include "wire_limits.hpp"

#include <kuv/base/utf8.hpp>

#include <fmt/format.h>

namespace kuv::dbus {

namespace {

// Expects text to start at the opening parenthesis. For "(is)" position moves from 1 to 3, where
// the closing one is found, and the result is 4.
Result<std::size_t> parse_struct(std::string_view text, int depth) {
    if (text.size() == 1) return protocol_failure("unterminated struct in signature");
    std::size_t position = 1;
    while (true) {
        if (position >= text.size()) return protocol_failure("unterminated struct in signature");
        if (text[position] == ')') break;
        auto member = Signature::parse_single(text.substr(position), depth + 1);
        if (!member) return member;
        position += *member;
    }
    // Reached with position 1 only when the closing parenthesis directly follows the opening one,
    // as in "()".
    if (position == 1) return protocol_failure("empty struct in signature");
    return position + 1;
}

Result<std::size_t> parse_dict_entry(std::string_view text, int depth) {
    if (text.size() < 2 || !is_basic_type_code(text[1])) return protocol_failure("dict entry key must be a basic type");
    auto value = Signature::parse_single(text.substr(2), depth + 1);
    if (!value) return value;
    // For "{sv}" the value has length 1, so the closing brace must be at index 3 and the result is
    // 4.
    std::size_t close = 2 + *value;
    if (close >= text.size() || text[close] != '}') return protocol_failure("dict entry must hold exactly two types");
    return close + 1;
}

} // namespace

bool is_basic_type_code(char code) { return basic_type_codes.find(code) != std::string_view::npos; }

// Text after the first complete type is left unread and is no error. Each nested type adds one to
// depth, so max_nesting also bounds the recursion on hostile or faulty input.
Result<std::size_t> Signature::parse_single(std::string_view text, int depth) {
    if (depth > max_nesting) return protocol_failure("signature nests too deeply");
    if (text.empty()) return protocol_failure("empty signature");
    char code = text[0];
    if (is_basic_type_code(code) || code == 'v') return 1;
    switch (code) {
    case 'a': {
        auto element = parse_single(text.substr(1), depth + 1);
        if (!element) return element;
        // The array letter plus its element: "a{sv}" gives 1 + 4 = 5.
        return 1 + *element;
    }
    case '(': return parse_struct(text, depth);
    case '{': return parse_dict_entry(text, depth);
    default: {
        // A byte outside ASCII is shown as the character of the same number,
        // so the message stays valid UTF-8.
        std::string shown;
        utf8::append(shown, static_cast<unsigned char>(code));
        return protocol_failure(fmt::format("unsupported type code {} in signature", shown));
    }
    }
}

// Accepts any number of complete types, including none, so an empty body has a valid signature.
Result<void> Signature::validate(std::string_view text) {
    if (text.size() > 255) return std::unexpected(Error::protocol("signature longer than 255 bytes"));
    while (!text.empty()) {
        auto length = parse_single(text);
        if (!length) return std::unexpected(length.error());
        text.remove_prefix(*length);
    }
    return {};
}

// Both halves are views into text, so the caller must keep the underlying string alive.
Result<std::pair<std::string_view, std::string_view>> Signature::split_first(std::string_view text) {
    auto length = parse_single(text);
    if (!length) return std::unexpected(length.error());
    return std::pair{text.substr(0, *length), text.substr(*length)};
}

// The first letter alone decides, so text need not be validated first; a struct aligns to 8
// whatever it contains.
std::size_t Signature::alignment(std::string_view text) {
    if (text.empty()) return 1;
    switch (text[0]) {
    case '(':
    case '{':
    case 'd':
    case 't':
    case 'x': return 8;
    case 'a':
    case 'b':
    case 'h':
    case 'i':
    case 'o':
    case 's':
    case 'u': return 4;
    case 'n':
    case 'q': return 2;
    default: return 1;
    }
}

bool is_valid_object_path(std::string_view text) {
    if (text == "/") return true;
    if (text.empty() || text.front() != '/' || text.back() == '/') return false;
    // Tracks whether the current element has characters yet. In "/a//b" the third slash finds it
    // still true and the path is rejected.
    bool element_empty = true;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '/') {
            if (element_empty) return false;
            element_empty = true;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            element_empty = false;
        } else {
            return false;
        }
    }
    return !element_empty;
}

} // namespace kuv::dbus
