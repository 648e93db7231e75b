// What a mounted label keeps to render a new text or scale the way it
// rendered at mount: its look, and the texts it was given and shows.
#pragma once

#include <kuv/pieces/label.hpp>
#include <kuv/spec/markdown.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kuv {

class LabelStyle {
public:
    struct Look {
        LabelFont font;
        std::optional<std::string> link;
        std::optional<Color> color;
        std::optional<LabelLine> underline;
        std::optional<LabelLine> strikethrough;
        bool markdown = false;
    };

    explicit LabelStyle(Look look) : m_look(std::move(look)) {}

    // The display text and runs of `text` (markdown turned into runs, runs
    // checked against the text, label-wide attributes spread over every
    // byte); remembers both texts.
    StyledText render(const std::string& text, std::vector<TextRun> runs);

    // Only a styled label sends runs after mounting.
    bool is_styled() const { return m_look.markdown || m_look.link || m_look.underline || m_look.strikethrough; }
    const std::string& source_text() const { return m_source; }
    const std::string& display_text() const { return m_display; }
    const LabelFont& rescale(double scale) {
        m_look.font.scale = scale;
        return m_look.font;
    }

private:
    TextRun own_attributes(std::uint64_t start, std::uint64_t end) const;
    void complete(TextRun& run) const;
    std::vector<TextRun> spread_over(const std::string& text, std::vector<TextRun> runs) const;

    Look m_look;
    std::string m_source;
    std::string m_display;
};

} // namespace kuv
