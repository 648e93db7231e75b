// What a label node ("kuv.label") is created and updated with: the render
// contract between the Label piece and the renderers that draw it.
//
//   create_child(parent, "kuv.label", AnyValue::make<LabelProps>(LabelProps{.text = "Inbox"}));
//   tree::send(label, label_update::Text{"Archive"});
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/font.hpp>
#include <kuv/spec/text_run.hpp>
#include <cstdint>
#include <optional>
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

enum class TextAlignment : std::uint8_t { Leading = 0, Centre = 1, Trailing = 2, Justified = 3 };

// An underline or strikethrough of the whole label: its line and style code.
struct LabelLine {
    TextLine line;
    std::uint8_t style = 0;
    friend bool operator==(const LabelLine&, const LabelLine&) = default;
};

// The props record of a "kuv.label" node.
struct LabelProps {
    LabelFont font;
    std::string text;  // as shown, after markdown
    std::vector<TextRun> runs;
    std::optional<Color> color;
    LabelLayout layout;
    bool dim = false;
    bool wrap = false;
    bool selectable = false;
    TextAlignment alignment = TextAlignment::Leading;
};

} // namespace kuv
