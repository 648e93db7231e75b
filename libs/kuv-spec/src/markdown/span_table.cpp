#include "span_table.hpp"

#include <array>
#include <limits>

namespace kuv::markdown {

namespace {

constexpr std::size_t never = std::numeric_limits<std::size_t>::max();

// Closing delimiters, indexed as `closes` below.
constexpr std::array<std::string_view, 7> closings{"**", "__", "*", "_", "`", "~~", "]"};
constexpr std::size_t code_closing = 4;
constexpr std::size_t strikethrough_closing = 5;
constexpr std::size_t link_closing = 6;

// Per position, the first position at or after it holding `c` (the size when none).
std::vector<std::size_t> next_occurrence(std::string_view source, char c) {
    std::vector<std::size_t> next(source.size() + 1, source.size());
    for (std::size_t i = source.size(); i-- > 0;) next[i] = source[i] == c ? i : next[i + 1];
    return next;
}

} // namespace

bool is_ascii_punctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool is_escape(std::string_view source, std::size_t position) {
    return source[position] == '\\' && position + 1 < source.size() && is_ascii_punctuation(source[position + 1]);
}

std::size_t character_length(std::string_view source, std::size_t position) {
    const auto lead = static_cast<unsigned char>(source[position]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, source.size() - position);
}

SpanTable::SpanTable(std::string_view source) : m_spans(source.size() + 1) {
    const std::size_t n = source.size();
    // closes[d][t]: where a level closed by closings[d] that has reached
    // position t ends (the position after its delimiter), or never.
    std::array<std::vector<std::size_t>, closings.size()> closes;
    for (auto& column : closes) column.assign(n + 1, never);
    const auto next_bracket = next_occurrence(source, ']');
    const auto next_paren = next_occurrence(source, ')');

    auto closed_span = [&](SpanKind kind, std::size_t closing, std::size_t inner) -> std::optional<Span> {
        const std::size_t end = closes[closing][inner];
        if (end == never) return std::nullopt;
        return Span{kind, closings[closing], inner, end, {}};
    };

    auto opening_at = [&](std::size_t t) -> std::optional<Span> {
        const char c = source[t];
        const bool doubled = t + 1 < n && source[t + 1] == c;
        switch (c) {
        case '*':
        case '_':
            if (doubled) return closed_span(SpanKind::Bold, c == '*' ? 0 : 1, t + 2);
            return closed_span(SpanKind::Italic, c == '*' ? 2 : 3, t + 1);
        case '`': return closed_span(SpanKind::Code, code_closing, t + 1);
        case '~':
            if (!doubled) return std::nullopt;
            return closed_span(SpanKind::Strikethrough, strikethrough_closing, t + 2);
        case '[': {
            // The first "]" must be followed at once by "(", and a ")" must follow.
            const std::size_t bracket = next_bracket[t + 1];
            if (bracket + 1 >= n || source[bracket + 1] != '(') return std::nullopt;
            const std::size_t paren = next_paren[bracket + 2];
            if (paren >= n) return std::nullopt;
            // The link text must end at that first "]"; one that ends later
            // (past a nested link or an escaped "]") would have the text
            // after the target read twice.
            if (closes[link_closing][t + 1] != bracket + 1) return std::nullopt;
            return Span{SpanKind::Link, "]", t + 1, paren + 1, source.substr(bracket + 2, paren - bracket - 2)};
        }
        default: return std::nullopt;
        }
    };

    for (std::size_t t = n; t-- > 0;) {
        m_spans[t] = opening_at(t);
        for (std::size_t d = 0; d < closings.size(); ++d) {
            if (source.substr(t).starts_with(closings[d])) {
                closes[d][t] = t + closings[d].size();
            } else if (is_escape(source, t)) {
                closes[d][t] = closes[d][t + 2];
            } else if (d != code_closing && m_spans[t]) {
                closes[d][t] = closes[d][m_spans[t]->resume_at];
            } else {
                closes[d][t] = closes[d][t + character_length(source, t)];
            }
        }
    }
}

} // namespace kuv::markdown
