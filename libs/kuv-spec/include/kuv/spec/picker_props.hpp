// What a picker node ("kuv.picker") is created and updated with: the render
// contract between the Picker piece and the renderers that draw it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

enum class PickerStyle : std::uint8_t { DropDown = 0, Segmented = 1, Radio = 2 };

// What a "kuv.picker" node is created with.
struct PickerProps {
    std::vector<std::string> labels;
    std::uint64_t selected = 0;
    bool enabled = true;
    PickerStyle style = PickerStyle::DropDown;
    friend bool operator==(const PickerProps&, const PickerProps&) = default;
};

namespace picker_update {
struct Options {
    std::vector<std::string> labels;
    friend bool operator==(const Options&, const Options&) = default;
};
struct Select {
    std::uint64_t index = 0;
    friend bool operator==(const Select&, const Select&) = default;
};
struct Enabled {
    bool enabled = true;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};
} // namespace picker_update
using PickerUpdate = std::variant<picker_update::Options, picker_update::Select, picker_update::Enabled>;

} // namespace kuv
