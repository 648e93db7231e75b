// What a text area node ("kuv.text_area") is created and updated with: the
// render contract between the TextArea piece and the renderers that draw it.
#pragma once

#include <kuv/spec/input_props.hpp>

#include <cstdint>
#include <string>
#include <variant>

namespace kuv {

// What a "kuv.text_area" node is created with. The view grows between
// `min_lines` and `max_lines` lines (0: no maximum). With `has_submit` the
// renderer reports Enter without Shift as a submit and consumes the key.
struct TextAreaProps {
    std::string text;
    std::string placeholder;  // empty: none
    std::uint32_t min_lines = 1;
    std::uint32_t max_lines = 0;
    bool editable = true;
    bool selectable = true;
    bool has_submit = false;
    TypingUndo undo = TypingUndo::Field;
    friend bool operator==(const TextAreaProps&, const TextAreaProps&) = default;
};

namespace text_area_update {
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Editable {
    bool on = true;
    friend bool operator==(const Editable&, const Editable&) = default;
};
struct Selectable {
    bool on = true;
    friend bool operator==(const Selectable&, const Selectable&) = default;
};
} // namespace text_area_update
using TextAreaUpdate = std::variant<text_area_update::Text, text_area_update::Editable, text_area_update::Selectable>;

} // namespace kuv
