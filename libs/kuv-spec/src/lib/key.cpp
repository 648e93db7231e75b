/*
 * Parses key names into keys, derives key events for another phase, and names digit characters.
 * Parsing tries the fixed names first, then "Space", then function keys, and last a single
 * character, so a longer name is never taken for its first letter.
 */
#include <kuv/spec/key.hpp>

#include <kuv/base/utf8.hpp>

#include <array>
#include <charconv>

namespace kuv {

namespace {

// Matched exactly, so "enter" is not a named key.
constexpr std::array<std::pair<std::string_view, Key::Kind>, 14> named_keys{{
    {"ArrowLeft", Key::Kind::ArrowLeft},
    {"ArrowRight", Key::Kind::ArrowRight},
    {"ArrowUp", Key::Kind::ArrowUp},
    {"ArrowDown", Key::Kind::ArrowDown},
    {"Enter", Key::Kind::Enter},
    {"Tab", Key::Kind::Tab},
    {"Escape", Key::Kind::Escape},
    {"Backspace", Key::Kind::Backspace},
    {"Delete", Key::Kind::Delete},
    {"Home", Key::Kind::Home},
    {"End", Key::Kind::End},
    {"PageUp", Key::Kind::PageUp},
    {"PageDown", Key::Kind::PageDown},
    {"Insert", Key::Kind::Insert},
}};

// An unsigned byte in decimal with at most one leading "+".
std::optional<std::uint8_t> parse_byte(std::string_view digits) {
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // A sign left after the first "+" is refused, so "++5" fails.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
    std::uint8_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // An overflow such as 256 sets the error; trailing characters, as in "1x", leave end short of
    // the input.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<Key> Key::parse(std::string_view name) {
    for (const auto& [key_name, kind] : named_keys) {
        if (name == key_name) return named(kind);
    }
    if (name == "Space") return character(U' ');
    // A lone "F" is the letter. "F+5" and "F05" both give function key 5, while "F13" falls
    // through and fails as more than one character.
    if (name.size() > 1 && name.front() == 'F') {
        const auto number = parse_byte(name.substr(1));
        if (number && *number >= 1 && *number <= 12) return function(*number);
    }
    const auto decoded = utf8::decode(name, 0);
    // The decoded character must cover the whole name.
    if (decoded && decoded->length == name.size()) return character(decoded->code_point);
    return std::nullopt;
}

KeyEvent KeyEvent::with_phase(std::uint8_t new_phase) const {
    KeyEvent event = *this;
    event.phase = new_phase;
    // A release carries no text, whatever the copied event held.
    if (new_phase == released) event.text.reset();
    return event;
}

std::optional<std::string_view> digit_key_name(char32_t character) {
    static constexpr std::string_view digits = "0123456789";
    if (character < U'0' || character > U'9') return std::nullopt;
    return digits.substr(character - U'0', 1);
}

} // namespace kuv
