/*
 * Pins down how key names become Key values and what a KeyEvent keeps when its phase changes.
 * Parsing is covered by one table in which an empty optional means the name is refused. The
 * remaining tests cover the text carried by an event and the names given to digit characters.
 */
#include <kuv/spec/key.hpp>

#include <gtest/gtest.h>

namespace {

using kuv::Key;
using kuv::KeyEvent;
using Kind = Key::Kind;

TEST(KeyParse, NamesFunctionKeysAndSingleCharacters) {
    // Named keys match exactly: no trimming and no change of case. A string of one character is
    // that character, so "F" is a letter while "F1" is a function key. Function numbers run from 1
    // to 12; a leading zero or a single plus sign is accepted, so "F05" is 5 and "F+7" is 7. A
    // lone "\xC3" is an unfinished UTF-8 sequence and gives nothing.
    const std::pair<std::string, std::optional<Key>> cases[] = {
        {"ArrowLeft", Key::named(Kind::ArrowLeft)},  {"ArrowRight", Key::named(Kind::ArrowRight)},
        {"ArrowUp", Key::named(Kind::ArrowUp)},      {"ArrowDown", Key::named(Kind::ArrowDown)},
        {"Enter", Key::named(Kind::Enter)},          {"Tab", Key::named(Kind::Tab)},
        {"Escape", Key::named(Kind::Escape)},        {"Backspace", Key::named(Kind::Backspace)},
        {"Delete", Key::named(Kind::Delete)},        {"Home", Key::named(Kind::Home)},
        {"End", Key::named(Kind::End)},              {"PageUp", Key::named(Kind::PageUp)},
        {"PageDown", Key::named(Kind::PageDown)},    {"Insert", Key::named(Kind::Insert)},
        {"Space", Key::character(U' ')},             {" ", Key::character(U' ')},
        {"a", Key::character(U'a')},                 {"F", Key::character(U'F')},
        {"\xC3\xA9", Key::character(U'\u00E9')},     {"\xF0\x9F\x98\x80", Key::character(U'\U0001F600')},
        {"F1", Key::function(1)},                    {"F12", Key::function(12)},
        {"F05", Key::function(5)},                   {"F+7", Key::function(7)},
        {"F0", std::nullopt},                        {"F13", std::nullopt},
        {"F256", std::nullopt},                      {"F-1", std::nullopt},
        {"F+", std::nullopt},                        {"F-", std::nullopt},
        {"F++1", std::nullopt},                      {"Fa", std::nullopt},
        {"F1 ", std::nullopt},                       {"escape", std::nullopt},
        {"ESCAPE", std::nullopt},                    {"Esc", std::nullopt},
        {" Enter", std::nullopt},                    {"Enter ", std::nullopt},
        {"space", std::nullopt},                     {"ab", std::nullopt},
        {"", std::nullopt},                          {"\xC3", std::nullopt},
        {"e\xCC\x81", std::nullopt},  // a letter and a combining accent are two characters
    };
    for (const auto& [name, key] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Key::parse(name), key);
    }
}

TEST(KeyEvent, AReleaseDropsTheText) {
    // The press is const and with_phase returns a new event, so both later phases start from the
    // same press. A repeat still types its text; a release keeps the key and modifiers but has no
    // text.
    const KeyEvent press{"a", Key::character(U'a'), KeyEvent::pressed, KeyEvent::shift};
    const KeyEvent repeat = press.with_phase(KeyEvent::repeated);
    EXPECT_EQ(repeat.text, "a");
    EXPECT_EQ(repeat.phase, KeyEvent::repeated);
    const KeyEvent release = press.with_phase(KeyEvent::released);
    EXPECT_EQ(release.text, std::nullopt);
    EXPECT_EQ(release.key, press.key);
    EXPECT_EQ(release.modifiers, KeyEvent::shift);
}

TEST(DigitKeyName, OnlyForAsciiDigits) {
    for (char32_t c = U'0'; c <= U'9'; ++c) EXPECT_EQ(kuv::digit_key_name(c), std::string(1, static_cast<char>(c)));
    // "/" and ":" are the ASCII neighbours of "0" and "9" and catch a range that is one too wide.
    // U+0660 and U+FF10 are digits in Unicode but not in ASCII.
    for (const char32_t c : {U'/', U':', U'a', U'\u0660', U'\uFF10'}) EXPECT_EQ(kuv::digit_key_name(c), std::nullopt);
}

} // namespace
