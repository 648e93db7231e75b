// Text that automation types into a text field or area. Every renderer
// shows it in the field as a user's edit of the whole text, without
// reporting that edit: the typing operation reports it itself, once.
//
//   tree.apply_update(field, TextFieldText{"Buy milk"}, Relayout::No);
#pragma once

#include <string>

namespace kuv {

struct TextFieldText {
    std::string text;
    friend bool operator==(const TextFieldText&, const TextFieldText&) = default;
};

struct TextAreaText {
    std::string text;
    friend bool operator==(const TextAreaText&, const TextAreaText&) = default;
};

} // namespace kuv
