// The typed updates the pieces hand to their nodes with
// `tree::apply_modifier`; the renderer recognises each by its type.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace kuv {

namespace label_update {
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
} // namespace label_update
using LabelUpdate = std::variant<label_update::Text>;

namespace button_update {
struct Title {
    std::string title;
    friend bool operator==(const Title&, const Title&) = default;
};
struct Enabled {
    bool enabled = true;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};
} // namespace button_update
using ButtonUpdate = std::variant<button_update::Title, button_update::Enabled>;

namespace text_field_update {
// `echo`: the text came from the entry itself, which keeps its native text.
struct Contents {
    std::string text;
    bool echo = false;
    friend bool operator==(const Contents&, const Contents&) = default;
};
struct Placeholder {
    std::string text;
    friend bool operator==(const Placeholder&, const Placeholder&) = default;
};
struct Enabled {
    bool enabled = true;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};
// Character offsets.
struct Select {
    std::uint64_t start = 0, end = 0;
    friend bool operator==(const Select&, const Select&) = default;
};
} // namespace text_field_update
using TextFieldUpdate = std::variant<text_field_update::Contents, text_field_update::Placeholder,
                                     text_field_update::Enabled, text_field_update::Select>;

namespace toggle_update {
struct Checked {
    bool on = false;
    friend bool operator==(const Checked&, const Checked&) = default;
};
struct Enabled {
    bool enabled = true;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};
} // namespace toggle_update
using ToggleUpdate = std::variant<toggle_update::Checked, toggle_update::Enabled>;

namespace slider_update {
struct Position {
    double value = 0;
    friend bool operator==(const Position&, const Position&) = default;
};
struct Enabled {
    bool enabled = true;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};
} // namespace slider_update
using SliderUpdate = std::variant<slider_update::Position, slider_update::Enabled>;

} // namespace kuv
