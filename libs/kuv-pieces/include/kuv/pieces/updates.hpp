// The typed updates the pieces hand to their nodes with
// `tree::apply_modifier`; the renderer recognises each by its type.
#pragma once

#include <kuv/pieces/button.hpp>
#include <kuv/spec/color.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/spec/text_run.hpp>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

// The font of a label: its text style (role, size, family), the scale that
// multiplies the style's size, faces and features.
struct LabelFont {
    TextFont face;
    double scale = 1.0;
    bool italic = false;
    bool tabular_figures = false;
    bool monospace = false;
    bool small_caps = false;
    bool oldstyle_figures = false;
    std::uint8_t weight = weight_step_unset;  // the style's own weight
    friend bool operator==(const LabelFont&, const LabelFont&) = default;
};

enum class Truncation : std::uint8_t { End = 0, Start = 1, Middle = 2, None = 3 };

// Line limit 0: no limit.
struct LabelLayout {
    double letter_spacing = 0;
    double line_height = 0;
    std::uint32_t line_limit = 0;
    Truncation truncation = Truncation::End;
    friend bool operator==(const LabelLayout&, const LabelLayout&) = default;
};

namespace label_update {
// Plain text: the node drops its runs.
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Styled {
    std::string text;
    std::vector<TextRun> runs;
    friend bool operator==(const Styled&, const Styled&) = default;
};
struct Foreground {
    Color color;
    friend bool operator==(const Foreground&, const Foreground&) = default;
};
struct Font {
    LabelFont font;
    friend bool operator==(const Font&, const Font&) = default;
};
struct Layout {
    LabelLayout layout;
    friend bool operator==(const Layout&, const Layout&) = default;
};
} // namespace label_update
using LabelUpdate = std::variant<label_update::Text, label_update::Styled, label_update::Foreground,
                                 label_update::Font, label_update::Layout>;

namespace button_update {
struct Title {
    std::string title;
    friend bool operator==(const Title&, const Title&) = default;
};
// A button with an icon changes its title, icon and icon-only flag together.
struct TitleAndIcon {
    std::string title;
    ButtonIcon icon;
    bool icon_only = false;
    friend bool operator==(const TitleAndIcon&, const TitleAndIcon&) = default;
};
struct Style {
    ButtonStyle style;
    friend bool operator==(const Style&, const Style&) = default;
};
struct Enabled {
    bool enabled = true;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};
struct Toggled {
    bool toggled = false;
    friend bool operator==(const Toggled&, const Toggled&) = default;
};
} // namespace button_update
using ButtonUpdate = std::variant<button_update::Title, button_update::TitleAndIcon, button_update::Style,
                                  button_update::Enabled, button_update::Toggled>;

// Styles the node's own native widget as a destructive action; a node
// without a widget of its own shows nothing.
struct DestructiveStyle {
    friend bool operator==(const DestructiveStyle&, const DestructiveStyle&) = default;
};

} // namespace kuv
