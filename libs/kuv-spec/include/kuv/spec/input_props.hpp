// What the input pieces' nodes are created and updated with: the render
// contract between the text field, toggle and slider pieces and the
// renderers that draw them (and read them back).
//
//   create_child(parent, "kuv.slider", AnyValue::make<SliderProps>(SliderProps{.value = 40, .max = 100}));
//   tree::send(slider, slider_update::Position{60});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kuv {

// What the text is; the renderer derives the input purpose and hints from it.
enum class ContentKind : std::uint8_t {
    Plain = 0, PersonName = 1, Email = 2, Url = 3, Phone = 4, Digits = 5, Number = 6,
    NoChecks = 7, Password = 8, NewPassword = 9, Code = 10
};

// Whose history Undo takes typing back from: the field's own, or the
// application's, for a field whose every change the application records
// itself (the field keeps none, so Undo and Redo reach the application and
// go back and forth through one history).
enum class TypingUndo : std::uint8_t { Field = 0, Application = 1 };

// The entry's input settings, sent only when one differs from its default.
// `monospace` is not read by the GTK renderer; it only counts as a setting.
struct TextInputTraits {
    std::optional<std::uint32_t> max_length;
    bool secure = false;
    bool read_only = false;
    bool monospace = false;
    ContentKind content_kind = ContentKind::Plain;
    TypingUndo undo = TypingUndo::Field;

    bool any_set() const {
        return max_length || secure || read_only || monospace || content_kind != ContentKind::Plain ||
               undo != TypingUndo::Field;
    }
    friend bool operator==(const TextInputTraits&, const TextInputTraits&) = default;
};

struct TextFieldProps {
    std::string text;
    std::string placeholder;
    bool enabled = true;
};

// What the toggle and slider nodes are created with.
struct ToggleProps {
    bool value = false;
    bool enabled = true;
};
struct SliderProps {
    std::optional<double> step;
    double value = 0, min = 0, max = 1;
    bool enabled = true;
};

// How a renderer shows a slider's props. A range whose bounds are not
// finite or are out of order shows as 0..1 and cannot be moved, so the user
// never writes into a range the program did not mean. The value is held in
// the range (NaN at its bottom); the increment is the step when it is
// positive, else a thousandth of the range.
struct SliderShape {
    double min = 0, max = 1, value = 0, increment = 0.001;
    bool usable = true;  // the bounds make a range
    bool enabled = true;
};
SliderShape slider_shape(const SliderProps& props);
// Where a slider showing `shown` goes when its piece sends `position`: held
// in the range; none when it stays (NaN, within 0.001 of where it is, or
// no usable range).
std::optional<double> slider_move(const SliderShape& range, double shown, double position);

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
