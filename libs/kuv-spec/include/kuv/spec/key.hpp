// Keys by their framework names, and key events as nodes receive them.
//
// The names are the framework's own ("ArrowLeft", "Enter", "F5", or a text
// of one character), the same for the toolkit's input code and for
// automation scripts:
//
//   auto key = kuv::Key::parse("Escape");
//   kuv::KeyEvent press{std::nullopt, *key};
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv {

class Key final {
public:
    // In this order; the order is part of the contract.
    enum class Kind : std::uint8_t {
        Char = 0,  // with a character
        ArrowLeft = 1,
        ArrowRight = 2,
        ArrowUp = 3,
        ArrowDown = 4,
        Enter = 5,
        Tab = 6,
        Escape = 7,
        Backspace = 8,
        Delete = 9,
        Home = 10,
        End = 11,
        PageUp = 12,
        PageDown = 13,
        Insert = 14,
        F = 15,  // with a number 1 to 12
        Unidentified = 16,  // a text of several characters: with its first (0 for none)
    };

    // The named keys, "Space" (the space character), "F1" to "F12" (a
    // leading "+" or zeros after the F allowed), or any text of exactly one
    // character. Case-sensitive, nothing trimmed; anything else is no key.
    static std::optional<Key> parse(std::string_view name);

    static Key character(char32_t character) { return Key(Kind::Char, character); }
    static Key function(std::uint8_t number) { return Key(Kind::F, number); }
    static Key unidentified(char32_t first) { return Key(Kind::Unidentified, first); }
    // One of the keys without a value (ArrowLeft to Insert).
    static Key named(Kind kind) { return Key(kind, 0); }

    Kind kind() const { return m_kind; }
    // The character of a Char key, the first character of an Unidentified
    // one, the number of an F key; 0 otherwise.
    char32_t value() const { return m_value; }

    friend bool operator==(const Key&, const Key&) = default;

private:
    Key(Kind kind, char32_t value) : m_kind(kind), m_value(value) {}
    Kind m_kind;
    char32_t m_value;
};

struct KeyEvent {
    static constexpr std::uint8_t pressed = 0;
    static constexpr std::uint8_t repeated = 1;
    static constexpr std::uint8_t released = 2;

    static constexpr std::uint8_t shift = 1;
    static constexpr std::uint8_t control = 2;
    static constexpr std::uint8_t alt = 4;
    static constexpr std::uint8_t primary = 8;  // set together with control on Linux
    static constexpr std::uint8_t super = 16;   // the logo key

    std::optional<std::string> text;  // what the key typed
    Key key;
    std::uint8_t phase = pressed;
    std::uint8_t modifiers = 0;

    // A copy in another phase; a released key never carries text.
    [[nodiscard]] KeyEvent with_phase(std::uint8_t new_phase) const;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The key as the code a `KeyInput` event carries: the kind in the upper 32
// bits, the character or function number in the lower.
inline std::uint64_t key_code(const Key& key) {
    return (static_cast<std::uint64_t>(key.kind()) << 32) | static_cast<std::uint64_t>(key.value());
}

// "0" to "9" for the ASCII digits; none for any other character.
std::optional<std::string_view> digit_key_name(char32_t character);

} // namespace kuv
