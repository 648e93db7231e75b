// Styled text: a text plus `TextRun`s that give byte ranges of it their own
// attributes, checked against the text and written as Pango markup.
//
//   if (auto problem = kuv::TextRuns::validate(text, runs)) {
//       // show `text` unstyled
//   } else {
//       std::string markup = kuv::TextRuns::to_markup(text, runs, 13.0);
//   }
//
// Texts are UTF-8 and every offset is a byte offset.
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/font.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kuv {

// The font of a run: one of eleven named text styles (codes 0 to 10) whose
// point size the renderer decides, an explicit point size (11), or an
// explicit point size with a family (12).
struct TextFont {
    static constexpr std::uint8_t explicit_size = 11;
    static constexpr std::uint8_t explicit_family = 12;

    std::uint8_t code = 6;  // the style of plain text, 13 points in the GTK renderer
    double points = 0;   // codes 11 and 12
    std::string family;  // code 12

    static TextFont named(std::uint8_t code) { return {code, 0, {}}; }
    static TextFont sized(double points) { return {explicit_size, points, {}}; }
    static TextFont with_family(std::string family, double points) { return {explicit_family, points, std::move(family)}; }

    bool is_named_style() const { return code < explicit_size; }

    friend bool operator==(const TextFont&, const TextFont&) = default;
};

// An underline or strikethrough, in the text colour unless it has its own.
struct TextLine {
    std::optional<Color> color;
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

struct TextRun {
    TextFont font;
    double size_scale = 1.0;  // 1.0 leaves the size alone
    bool italic = false;
    bool tabular_figures = false;
    bool monospace = false;
    bool small_caps = false;
    bool oldstyle_figures = false;
    std::uint8_t weight = weight_step_unset;
    std::optional<std::string> link;
    std::optional<Color> foreground;
    std::optional<Color> background;
    std::optional<TextLine> underline;
    std::uint8_t underline_style = 0;  // 0 single, 1 double, 2 single, 3 error
    std::optional<TextLine> strikethrough;
    std::uint8_t strikethrough_style = 0;  // anything but 0 needs the attribute form
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    // Whether the run's attributes need a <span> element rather than only
    // the short elements <b>, <i>, <u> and <s>.
    bool needs_span() const;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct TextRuns final {
    // None when the runs are ascending, do not overlap, lie within the text
    // and start and end on character boundaries; else the first problem.
    static std::optional<std::string> validate(std::string_view text, std::span<const TextRun> runs);

    // The Pango markup of the whole text with its runs (links as <a href>
    // elements, which the label widget handles). `base_size` is the label's
    // size in points, which runs in a named text style scale. Runs that do
    // not fit the text are skipped.
    static std::string to_markup(std::string_view text, std::span<const TextRun> runs, double base_size);
};

// Appends `text` with the five markup characters written as entities. Bytes
// that are not UTF-8 become U+FFFD, since markup must be valid UTF-8.
void escape_markup(std::string& out, std::string_view text);

} // namespace kuv
