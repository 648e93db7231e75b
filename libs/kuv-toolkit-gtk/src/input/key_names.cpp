// GDK key values as the framework's key names: the named keys with their
// keypad and ISO forms, else the key's character.
#include <kuv/base/utf8.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>

#include <array>
#include <utility>

namespace kuv::gtk {
namespace {

// key_name searches this before it looks for a character, since these keys have no printable one
// and typed_character would drop them. Each name must be one that Key::parse knows, because the
// result is dereferenced unchecked.
constexpr auto named_keys = std::to_array<std::pair<guint, const char*>>({
    {GDK_KEY_Tab, "Tab"},           {GDK_KEY_KP_Tab, "Tab"},          {GDK_KEY_ISO_Left_Tab, "Tab"},
    {GDK_KEY_Return, "Enter"},      {GDK_KEY_KP_Enter, "Enter"},      {GDK_KEY_ISO_Enter, "Enter"},
    {GDK_KEY_BackSpace, "Backspace"}, {GDK_KEY_Escape, "Escape"},
    {GDK_KEY_Home, "Home"},         {GDK_KEY_KP_Home, "Home"},        {GDK_KEY_End, "End"},
    {GDK_KEY_KP_End, "End"},        {GDK_KEY_Page_Up, "PageUp"},      {GDK_KEY_KP_Page_Up, "PageUp"},
    {GDK_KEY_Page_Down, "PageDown"}, {GDK_KEY_KP_Page_Down, "PageDown"}, {GDK_KEY_Insert, "Insert"},
    {GDK_KEY_KP_Insert, "Insert"},  {GDK_KEY_Delete, "Delete"},       {GDK_KEY_KP_Delete, "Delete"},
    {GDK_KEY_Left, "ArrowLeft"},    {GDK_KEY_KP_Left, "ArrowLeft"},   {GDK_KEY_Right, "ArrowRight"},
    {GDK_KEY_KP_Right, "ArrowRight"}, {GDK_KEY_Up, "ArrowUp"},        {GDK_KEY_KP_Up, "ArrowUp"},
    {GDK_KEY_Down, "ArrowDown"},    {GDK_KEY_KP_Down, "ArrowDown"},
});

// The only named keys for receivers that take no text; Tab, Enter and the others in named_keys
// yield nothing there.
constexpr auto arrow_keys = std::to_array<std::pair<guint, const char*>>({
    {GDK_KEY_Left, "ArrowLeft"}, {GDK_KEY_KP_Left, "ArrowLeft"}, {GDK_KEY_Up, "ArrowUp"},
    {GDK_KEY_KP_Up, "ArrowUp"},  {GDK_KEY_Right, "ArrowRight"},  {GDK_KEY_KP_Right, "ArrowRight"},
    {GDK_KEY_Down, "ArrowDown"}, {GDK_KEY_KP_Down, "ArrowDown"},
});

template <std::size_t N>
std::optional<std::string> name_in(const std::array<std::pair<guint, const char*>, N>& names, guint keyval) {
    for (const auto& [value, name] : names)
        if (value == keyval) return name;
    return std::nullopt;
}

constexpr GdkModifierType super_or_meta = static_cast<GdkModifierType>(GDK_SUPER_MASK | GDK_META_MASK);
constexpr GdkModifierType control_or_alt = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_ALT_MASK);
// GDK on X11 leaves the state of pointer events as the server sent it, where
// the usual keymaps hold Super on the fourth modifier.
constexpr GdkModifierType super_or_x11_mod4 = static_cast<GdkModifierType>(GDK_SUPER_MASK | (1U << 6));

// A character a key types; none for keys without one and control characters.
std::optional<char32_t> typed_character(guint keyval) {
    const char32_t character = gdk_keyval_to_unicode(keyval);
    // Zero means the key has no character. Surrogates and values above 0x10FFFF are not valid code
    // points for UTF-8 text.
    if (character == 0 || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return std::nullopt;
    // Drops the control ranges but keeps 0x20, so Space is a typed character and needs no entry in
    // named_keys.
    if (character < 0x20 || (character >= 0x7F && character <= 0x9F)) return std::nullopt;
    return character;
}

} // namespace

// Control sets two bits, control and primary: Ctrl+Shift gives shift, control and primary
// together.
std::uint8_t modifier_bits(GdkModifierType state) {
    std::uint8_t bits = 0;
    if (state & GDK_SHIFT_MASK) bits |= KeyEvent::shift;
    if (state & GDK_CONTROL_MASK) bits |= KeyEvent::control | KeyEvent::primary;
    if (state & GDK_ALT_MASK) bits |= KeyEvent::alt;
    if (state & super_or_x11_mod4) bits |= KeyEvent::super;
    return bits;
}

// Combinations with Super or Meta yield nothing, whatever the key. After that named keys come
// first, then F1 to F12, then characters; only a character can carry text.
std::optional<KeyEvent> key_name(guint keyval, GdkModifierType state) {
    if (state & super_or_meta) return std::nullopt;
    const std::uint8_t modifiers = modifier_bits(state);
    if (const auto name = name_in(named_keys, keyval))
        return KeyEvent{std::nullopt, *Key::parse(*name), KeyEvent::pressed, modifiers};
    // Relies on GDK numbering these keys in sequence: F5 is four above F1, and adding 1 gives
    // function key 5.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return KeyEvent{std::nullopt, Key::function(static_cast<std::uint8_t>(keyval - GDK_KEY_F1 + 1)),
                        KeyEvent::pressed, modifiers};
    const auto character = typed_character(keyval);
    if (!character) return std::nullopt;
    std::string text;
    utf8::append(text, *character);
    const Key key = Key::character(*character);
    // With Control or Alt the key keeps its character but has no text, so Ctrl+C names the key c
    // without typing a letter.
    if (state & control_or_alt) return KeyEvent{std::nullopt, key, KeyEvent::pressed, modifiers};
    return KeyEvent{std::move(text), key, KeyEvent::pressed, modifiers};
}

std::optional<std::string> key_name_without_text(guint keyval, GdkModifierType state) {
    // Arrows are answered before the modifiers are checked, so they come through even with Control
    // or Super held. Digits do not.
    if (auto arrow = name_in(arrow_keys, keyval)) return arrow;
    if (state & (control_or_alt | super_or_meta)) return std::nullopt;
    const auto character = typed_character(keyval);
    if (!character) return std::nullopt;
    // Keypad digits have the same characters as those in the top row, so they need no table of
    // their own.
    const auto digit = digit_key_name(*character);
    return digit ? std::optional<std::string>(*digit) : std::nullopt;
}

} // namespace kuv::gtk
