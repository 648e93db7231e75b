// What the registered native controls are created and updated with: the
// render contract between the pieces that create these nodes and the
// toolkit renderers that draw them.
//
//   create_child(parent, "kuv.piece.stepper", AnyValue::make<StepperProps>(StepperProps{2, 0, 10, 1, 0}));
//   tree::send_registered(stepper, 3.0);
#pragma once

#include <kuv/spec/color.hpp>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

// "kuv.piece.searchfield"; updated with the new text (std::string).
struct SearchProps {
    std::string text;
    std::string placeholder;
    friend bool operator==(const SearchProps&, const SearchProps&) = default;
};

// "kuv.piece.combobox": an entry with a list of suggestions.
struct ComboProps {
    std::vector<std::string> items;
    std::string text;
    std::string placeholder;
    friend bool operator==(const ComboProps&, const ComboProps&) = default;
};

namespace combo_update {
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Items {
    std::vector<std::string> items;
    friend bool operator==(const Items&, const Items&) = default;
};
} // namespace combo_update
using ComboUpdate = std::variant<combo_update::Text, combo_update::Items>;

// "kuv.piece.stepper"; updated with the new value (double).
struct StepperProps {
    double value = 0;
    double min = 0;
    double max = 100;
    double step = 1;
    std::uint32_t digits = 0;
    friend bool operator==(const StepperProps&, const StepperProps&) = default;
};

// "kuv.piece.timepicker"; updated with a `TimeValue`.
struct TimeValue {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    friend bool operator==(const TimeValue&, const TimeValue&) = default;
};
struct TimeProps {
    bool show_seconds = false;
    TimeValue value;
    friend bool operator==(const TimeProps&, const TimeProps&) = default;
};

// "kuv.piece.colorpicker"; updated with the new colour (`Rgba`).
struct ColorProps {
    std::string title;
    Rgba color;
    bool with_alpha = false;
    friend bool operator==(const ColorProps&, const ColorProps&) = default;
};

} // namespace kuv
