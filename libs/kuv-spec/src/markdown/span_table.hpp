// Where every span of a markdown source opens and closes, decided before any
// text is produced. Parsing by trying a span and undoing it when it never
// closes is exponential on sources such as "*_*_*_..."; whether a span that
// opens at a position closes, and where, depends only on that position and
// the span's closing delimiter, so one pass from the end decides it for every
// position and the text is then produced in one pass without undoing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kuv::markdown {

enum class SpanKind : std::uint8_t { Bold, Italic, Code, Strikethrough, Link };

// A span known to close.
struct Span {
    SpanKind kind;
    // The delimiter that closes the inner text.
    std::string_view closing;
    // Where the inner text starts.
    std::size_t inner_start;
    // Where parsing goes on once the span is closed (for a link: after ")").
    std::size_t resume_at;
    // For a link: the source between "(" and ")", untrimmed.
    std::string_view target;
};

class SpanTable final {
public:
    explicit SpanTable(std::string_view source);

    // The span that opens at `position` in a level that reads markup, when
    // it closes; none when the character there is ordinary text.
    std::optional<Span> span_at(std::size_t position) const { return m_spans[position]; }

private:
    std::vector<std::optional<Span>> m_spans;
};

bool is_ascii_punctuation(char c);

// True when a backslash at `position` escapes the next character.
bool is_escape(std::string_view source, std::size_t position);

// The byte length of the (valid UTF-8) character at `position`.
std::size_t character_length(std::string_view source, std::size_t position);

} // namespace kuv::markdown
