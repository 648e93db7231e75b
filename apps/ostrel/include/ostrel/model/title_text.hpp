// What a title holds: one line of text without control characters, of at
// most `max_title_bytes`. The scene stores every title it writes in this
// form, so rows and headings never show several lines or missing-glyph
// boxes; a title field takes typed and pasted text in it as well.
//
//   scene_title("Buy milk\n- 2 litres")           // "Buy milk - 2 litres"
//   take_title_input("Buy", "Buy\tmilk\x07")      // {"Buy milk", false}
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::size_t max_title_bytes = 4096;

// U+0000 to U+001F and U+007F to U+009F.
[[nodiscard]] bool is_control_character(char32_t code_point);

// The text on one line: each run of line breaks and tabs becomes one space,
// and other control characters go. Bytes that are not UTF-8 go as control
// characters do.
[[nodiscard]] std::string scene_title(std::string_view text);

// What a title field takes of a change from `shown` to `changed`: the part
// the change put in, as `scene_title` makes it and cut at a character so
// that the whole fits `max_title_bytes`. `cut` tells whether the limit cut
// away what was put in.
struct TakenTitle {
    std::string text;
    bool cut = false;
};
[[nodiscard]] TakenTitle take_title_input(std::string_view shown, std::string_view changed);

} // namespace ostrel
