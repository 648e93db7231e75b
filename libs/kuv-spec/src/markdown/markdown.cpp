#include <kuv/spec/markdown.hpp>

#include "span_table.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/base/utf8_lossy.hpp>
#include <kuv/spec/link_target.hpp>

#include <algorithm>

namespace kuv {

namespace {

using markdown::SpanKind;

enum StyleFlag : std::uint8_t { bold = 1, italic = 2, code = 4, strikethrough = 8 };

// One open level: the outermost one, or a span whose closing is known.
struct Level {
    std::uint8_t flags = 0;
    std::optional<std::string> link;
    std::string_view closing;  // empty for the outermost level
    // Where parsing goes on in the enclosing level once this one closes.
    std::size_t resume_at = 0;
    // The display length when the level opened.
    std::size_t opened_at = 0;
    // Where the level's current stretch of own text began.
    std::size_t marker = 0;

    bool is_styled() const { return flags != 0 || link.has_value(); }
};

class Emitter final {
public:
    Emitter(std::string_view source, const TextFont& base_font) : m_source(source), m_table(source), m_font(base_font) {
        m_out.text.reserve(source.size());
    }

    StyledText run() && {
        std::vector<Level> levels{Level{}};
        std::size_t position = 0;
        while (position < m_source.size()) {
            Level& level = levels.back();
            if (!level.closing.empty() && m_source.substr(position).starts_with(level.closing)) {
                position = close(levels);
                continue;
            }
            if (markdown::is_escape(m_source, position)) {
                m_out.text += m_source[position + 1];
                position += 2;
                continue;
            }
            if ((level.flags & code) == 0) {
                if (auto span = m_table.span_at(position)) {
                    levels.push_back(open(level, *span));
                    position = span->inner_start;
                    continue;
                }
            }
            const std::size_t length = markdown::character_length(m_source, position);
            m_out.text.append(m_source.substr(position, length));
            position += length;
        }
        end_stretch(levels.back());
        // Runs were made as their levels ended; a level's earlier stretch comes
        // after the runs of spans inside it. Runs never overlap, so order by start.
        std::sort(m_out.runs.begin(), m_out.runs.end(),
                  [](const TextRun& a, const TextRun& b) { return a.start < b.start; });
        return std::move(m_out);
    }

private:
    Level open(const Level& outer, const markdown::Span& span) const {
        Level inner;
        inner.flags = static_cast<std::uint8_t>(outer.flags & ~code);
        inner.link = outer.link;
        switch (span.kind) {
        case SpanKind::Bold: inner.flags |= bold; break;
        case SpanKind::Italic: inner.flags |= italic; break;
        case SpanKind::Code: inner.flags |= code; break;
        case SpanKind::Strikethrough: inner.flags |= strikethrough; break;
        case SpanKind::Link: {
            const auto target = utf8::trim(span.target);
            // An enclosing link's target stays in force.
            if (!inner.link && is_openable_link(target)) inner.link = std::string(target);
            break;
        }
        }
        inner.closing = span.closing;
        inner.resume_at = span.resume_at;
        inner.opened_at = inner.marker = m_out.text.size();
        return inner;
    }

    // Ends the innermost level at its closing delimiter: its own stretch and
    // the enclosing level's stretch before it become runs. Answers where the
    // enclosing level goes on.
    std::size_t close(std::vector<Level>& levels) {
        Level closed = std::move(levels.back());
        levels.pop_back();
        end_stretch(closed);
        Level& outer = levels.back();
        add_run(outer, outer.marker, closed.opened_at);
        outer.marker = m_out.text.size();
        return closed.resume_at;
    }

    void end_stretch(const Level& level) { add_run(level, level.marker, m_out.text.size()); }

    void add_run(const Level& level, std::size_t start, std::size_t end) {
        if (end <= start || !level.is_styled()) return;
        TextRun run;
        run.font = m_font;
        run.italic = (level.flags & italic) != 0;
        run.monospace = (level.flags & code) != 0;
        if (level.flags & bold) run.weight = 6;
        if (level.flags & strikethrough) run.strikethrough = TextLine{};
        if (level.link) {
            run.link = level.link;
            run.foreground = Color::role(PaletteRole::AccentText);
            run.underline = TextLine{};
        }
        run.start = start;
        run.end = end;
        m_out.runs.push_back(std::move(run));
    }

    std::string_view m_source;
    markdown::SpanTable m_table;
    const TextFont& m_font;
    StyledText m_out;
};

} // namespace

StyledText markdown_to_runs(std::string_view source, const TextFont& base_font) {
    if (!utf8::is_valid(source)) {
        const std::string valid = utf8::lossy(source);
        return Emitter(valid, base_font).run();
    }
    return Emitter(source, base_font).run();
}

} // namespace kuv
