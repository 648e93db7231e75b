/*
 * Turns a label's text into display text and styled runs. Rendering takes the runs from markdown
 * or from the caller, drops them if they do not fit the text, and then, for a label with a link,
 * underline or strikethrough, fills the gaps between them with the label's own attributes. It also
 * records the source and display texts for later updates.
 */
#include "label_style.hpp"

#include <kuv/base/log.hpp>

namespace kuv {

TextRun LabelStyle::own_attributes(std::uint64_t start, std::uint64_t end) const {
    TextRun run;
    const LabelFont& font = m_look.font;
    run.font = font.face;
    run.italic = font.italic;
    run.tabular_figures = font.tabular_figures;
    run.monospace = font.monospace;
    run.small_caps = font.small_caps;
    run.oldstyle_figures = font.oldstyle_figures;
    run.weight = font.weight;
    run.foreground = m_look.color;
    run.link = m_look.link;
    run.start = start;
    run.end = end;
    complete(run);
    return run;
}

void LabelStyle::complete(TextRun& run) const {
    // Fills only what the run leaves open: a run with its own underline, strikethrough or link
    // keeps it.
    if (!run.underline && m_look.underline) {
        run.underline = m_look.underline->line;
        run.underline_style = m_look.underline->style;
    }
    if (!run.strikethrough && m_look.strikethrough) {
        run.strikethrough = m_look.strikethrough->line;
        run.strikethrough_style = m_look.strikethrough->style;
    }
    if (!run.link) run.link = m_look.link;
}

std::vector<TextRun> LabelStyle::spread_over(const std::string& text, std::vector<TextRun> runs) const {
    std::vector<TextRun> spread;
    // At most one gap before each run and one after the last.
    spread.reserve(runs.size() * 2 + 1);
    std::uint64_t cursor = 0;
    for (TextRun& run : runs) {
        // With 10 bytes of text and one run from 3 to 6, the result is 0 to 3, 3 to 6 and 6 to 10.
        // This relies on runs in ascending order that do not overlap.
        if (cursor < run.start) spread.push_back(own_attributes(cursor, run.start));
        cursor = run.end;
        complete(run);
        spread.push_back(std::move(run));
    }
    if (cursor < text.size()) spread.push_back(own_attributes(cursor, text.size()));
    return spread;
}

StyledText LabelStyle::render(const std::string& text, std::vector<TextRun> runs) {
    StyledText shown = m_look.markdown ? markdown_to_runs(text, m_look.font.face) : StyledText{text, std::move(runs)};
    if (auto problem = TextRuns::validate(shown.text, shown.runs)) {
        log::warn("kuv_pieces::leaves", "label runs ignored: {}; the text renders unstyled", *problem);
        // Cleared before the spreading below, which then covers the text with a single run of the
        // label's own attributes.
        shown.runs.clear();
    }
    if (m_look.link || m_look.underline || m_look.strikethrough) {
        shown.runs = spread_over(shown.text, std::move(shown.runs));
    }
    m_source = text;
    m_display = shown.text;
    return shown;
}

} // namespace kuv
