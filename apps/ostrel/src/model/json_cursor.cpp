/*
 * Reads JSON text strictly from left to right through one shared offset, which never passes the
 * end of the text. Each reader returns its value or a message ending in the byte offset it had
 * reached, and the first failure ends the read. Objects drive the rest: names come from the string
 * reader, and a callback must consume each value before the walk looks for a comma or a closing
 * brace.
 */
#include "json_cursor.hpp"

#include <kuv/base/utf8.hpp>

#include <fmt/format.h>

namespace ostrel::detail {

JsonCursor::Error JsonCursor::error(std::string_view what) const {
    return std::unexpected(fmt::format("{} at byte {}", what, m_offset));
}

void JsonCursor::skip_white_space() {
    while (m_offset < m_text.size()) {
        const char c = m_text[m_offset];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++m_offset;
    }
}

std::expected<void, std::string> JsonCursor::expect(char c) {
    skip_white_space();
    if (m_offset >= m_text.size() || m_text[m_offset] != c) return error(fmt::format("expected '{}'", c));
    ++m_offset;
    return {};
}

// Reads exactly four digits, most significant first, so 00e9 becomes 0xE9. The subtraction cannot
// wrap because the offset never passes the end.
std::expected<char32_t, std::string> JsonCursor::read_hex4() {
    if (m_text.size() - m_offset < 4) return error("short \\u escape");
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = m_text[m_offset++];
        value <<= 4;
        if (c >= '0' && c <= '9') value |= static_cast<char32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') value |= static_cast<char32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') value |= static_cast<char32_t>(c - 'A' + 10);
        else return error("bad hexadecimal digit");
    }
    return value;
}

std::expected<char32_t, std::string> JsonCursor::read_escape() {
    if (m_offset >= m_text.size()) return error("unfinished escape");
    switch (m_text[m_offset++]) {
    case '"': return U'"';
    case '\\': return U'\\';
    case '/': return U'/';
    case 'b': return U'\b';
    case 'f': return U'\f';
    case 'n': return U'\n';
    case 'r': return U'\r';
    case 't': return U'\t';
    case 'u': break;
    default: return error("unknown escape");
    }
    auto high = read_hex4();
    if (!high) return high;
    if (*high >= 0xDC00 && *high <= 0xDFFF) return error("lone low surrogate");
    if (*high < 0xD800 || *high > 0xDBFF) return *high;
    if (m_text.substr(m_offset, 2) != "\\u") return error("lone high surrogate");
    m_offset += 2;
    auto low = read_hex4();
    if (!low) return low;
    if (*low < 0xDC00 || *low > 0xDFFF) return error("bad low surrogate");
    // Each half carries ten bits: D83D and DE00 give 0x3D << 10 = 0xF400, plus 0x200, plus
    // 0x10000, which is 0x1F600.
    return 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00);
}

std::expected<std::string, std::string> JsonCursor::read_string() {
    auto opened = expect('"');
    if (!opened) return std::unexpected(opened.error());
    std::string out;
    while (true) {
        // Bytes that need no escape are checked and copied as one run; the
        // bytes that end a run are ASCII, so a run of valid text ends on a
        // character boundary.
        const std::size_t run_start = m_offset;
        while (m_offset < m_text.size()) {
            const auto byte = static_cast<unsigned char>(m_text[m_offset]);
            if (byte == '"' || byte == '\\' || byte < 0x20) break;
            ++m_offset;
        }
        const auto run = m_text.substr(run_start, m_offset - run_start);
        if (!kuv::utf8::is_valid(run)) {
            // The check only tells that the run is bad, so the text is decoded again from the
            // run's start until a character fails; the error then names that byte and not the
            // run's end.
            m_offset = run_start;
            while (const auto decoded = kuv::utf8::decode(m_text, m_offset)) m_offset += decoded->length;
            return error("invalid UTF-8");
        }
        out.append(run);
        if (m_offset >= m_text.size()) return error("unterminated string");
        const auto byte = static_cast<unsigned char>(m_text[m_offset]);
        if (byte == '"') {
            ++m_offset;
            return out;
        }
        // A raw byte below 0x20 is refused, though its escaped form is accepted. Past this test
        // the byte can only be a backslash.
        if (byte < 0x20) return error("control character in string");
        ++m_offset;
        auto escaped = read_escape();
        if (!escaped) return std::unexpected(escaped.error());
        kuv::utf8::append(out, *escaped);
    }
}

std::expected<std::uint64_t, std::string> JsonCursor::read_unsigned(std::uint64_t max) {
    skip_white_space();
    auto digit_at = [&](std::size_t at) { return at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9'; };
    if (!digit_at(m_offset)) return error("expected a non-negative integer");
    const std::size_t start = m_offset;
    std::uint64_t value = 0;
    bool overflow = false;
    while (digit_at(m_offset)) {
        const auto digit = static_cast<std::uint64_t>(m_text[m_offset++] - '0');
        // Tested before multiplying, so the value neither passes max nor wraps. With max 255 and
        // value 25, digit 5 gives 250 / 10 = 25 and is taken as 255; digit 6 gives 249 / 10 = 24
        // and overflows. A max below 9 could make the subtraction wrap.
        if (value > (max - digit) / 10) overflow = true;
        else value = value * 10 + digit;
    }
    if (m_offset - start > 1 && m_text[start] == '0') return error("leading zero");
    if (m_offset < m_text.size() && (m_text[m_offset] == '.' || m_text[m_offset] == 'e' || m_text[m_offset] == 'E')) {
        return error("expected an integer");
    }
    if (overflow) return error("number out of range");
    return value;
}

std::expected<void, std::string>
JsonCursor::read_object(const std::function<std::expected<void, std::string>(std::string_view name)>& member) {
    if (auto opened = expect('{'); !opened) return opened;
    skip_white_space();
    if (m_offset < m_text.size() && m_text[m_offset] == '}') {
        ++m_offset;
        return {};
    }
    while (true) {
        auto name = read_string();
        if (!name) return std::unexpected(name.error());
        if (auto colon = expect(':'); !colon) return colon;
        // The name is a view of this turn's string, so the callback must not keep it. Repeated
        // names are passed on as they come; refusing them is up to the callback.
        if (auto value = member(*name); !value) return value;
        skip_white_space();
        if (m_offset >= m_text.size()) return error("unterminated object");
        const char next = m_text[m_offset++];
        if (next == '}') return {};
        // After a comma the loop demands another name, so a trailing comma fails on the missing
        // quote.
        if (next != ',') return error("expected ',' or '}'");
    }
}

} // namespace ostrel::detail
