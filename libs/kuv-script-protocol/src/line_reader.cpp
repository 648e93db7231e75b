/*
 * Reads JSON from one text through a single index that moves forward. Methods peek past white
 * space, decide on the next byte and then eat it; the stepping methods stop before a closing
 * bracket, which their caller eats. Faults leave as ReadFailure exceptions whose position comes
 * from the index at the throw, so whether a byte is eaten before or after a check decides the
 * reported column. read_value builds values recursively under the nesting budget, while skip_value
 * checks syntax with its own stack of open brackets.
 */
#include "line_reader.hpp"

#include "messages.hpp"

#include <kuv/base/utf8.hpp>

#include <fmt/format.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace kuv::script {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// strtod of the C locale: the program's locale may use a decimal comma.
double parse_double(const std::string& text) {
    // Created once, on first use, and kept for the life of the program; initialization of a local
    // static is thread-safe.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

} // namespace

std::optional<char> LineReader::peek_past_white_space() {
    while (m_index < m_text.size()) {
        char c = m_text[m_index];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
        ++m_index;
    }
    return std::nullopt;
}

void LineReader::fail(std::string message) const { throw ReadFailure{std::move(message), m_index}; }

// Counts the byte under the index without eating it. The cap keeps the position within the text,
// so a fault at the end reports the full length.
void LineReader::fail_at_peek(std::string message) const {
    throw ReadFailure{std::move(message), std::min(m_index + 1, m_text.size())};
}

void LineReader::fail_unplaced(std::string message) { throw ReadFailure{std::move(message), std::nullopt}; }

void LineReader::place(ReadFailure& failure, char closer) {
    // The innermost container catches a fault first and places it; outer containers then keep that
    // position.
    if (failure.index) return;
    if (peek_past_white_space() == closer) eat();
    failure.index = m_index;
}

// The budget is lowered before the test, so out of 128 the 127th nested container still opens and
// the 128th fails. Each successful call needs one close_container once the container has ended.
void LineReader::open_container() {
    if (--m_budget == 0) fail_at_peek("recursion limit exceeded");
}

std::string LineReader::position_text(std::size_t index) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < index && i < m_text.size(); ++i) {
        if (m_text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return fmt::format("line {} column {}", line, index - line_start);
}

// The caller has eaten the first letter. Each byte is eaten before it is compared, so the position
// of a mismatch includes the wrong byte. What follows the literal is left for the next read to
// judge.
void LineReader::read_literal(std::string_view rest) {
    for (char expected : rest) {
        if (at_end()) fail("EOF while parsing a value");
        char c = m_text[m_index++];
        if (c != expected) fail("expected ident");
    }
}

// Needs the index on a minus sign or a digit. The grammar is checked in full either way, but
// without keep nothing is converted, so a skipped number cannot be out of range.
Json LineReader::read_number(bool keep) {
    const std::size_t start = m_index;
    if (m_text[m_index] == '-') eat();
    if (at_end()) fail("EOF while parsing a value");
    char first = m_text[m_index++];
    if (first == '0') {
        // JSON allows no digit after a leading zero: 01 is refused, while 0, -0 and 0.5 pass.
        if (!at_end() && is_digit(m_text[m_index])) fail_at_peek("invalid number");
    } else if (is_digit(first)) {
        while (!at_end() && is_digit(m_text[m_index])) eat();
    } else {
        fail("invalid number");
    }
    bool fractional = false;
    if (!at_end() && m_text[m_index] == '.') {
        eat();
        std::size_t digits = 0;
        while (!at_end() && is_digit(m_text[m_index])) {
            eat();
            ++digits;
        }
        if (digits == 0) fail_at_peek(at_end() ? "EOF while parsing a value" : "invalid number");
        fractional = true;
    }
    if (!at_end() && (m_text[m_index] == 'e' || m_text[m_index] == 'E')) {
        eat();
        if (!at_end() && (m_text[m_index] == '+' || m_text[m_index] == '-')) eat();
        if (at_end()) fail("EOF while parsing a value");
        if (!is_digit(m_text[m_index++])) fail("invalid number");
        while (!at_end() && is_digit(m_text[m_index])) eat();
        fractional = true;
    }
    if (!keep) return nullptr;

    std::string text(m_text.substr(start, m_index - start));
    // Whole numbers stay exact: signed 64 bits with a minus sign, unsigned without. -0 goes on to
    // the double path because an integer would lose its sign, and so do numbers too large for 64
    // bits, such as 18446744073709551616.
    if (!fractional && text != "-0") {
        const char* begin = text.data();
        const char* end = begin + text.size();
        if (text[0] == '-') {
            std::int64_t n = 0;
            if (std::from_chars(begin, end, n).ec == std::errc{}) return n;
        } else {
            std::uint64_t n = 0;
            if (std::from_chars(begin, end, n).ec == std::errc{}) return n;
        }
    }
    double value = parse_double(text);
    // strtod returns infinity on overflow, as for 1e400. A number too small to represent is
    // accepted as whatever strtod yields.
    if (std::isinf(value)) fail("number out of range");
    return value;
}

char32_t LineReader::read_hex_escape() {
    // With fewer than four bytes left the fault goes to the end of the text, whatever those bytes
    // are.
    if (m_index + 4 > m_text.size()) {
        m_index = m_text.size();
        fail("EOF while parsing a string");
    }
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = hex_value(m_text[m_index++]);
        // The bad digit has already been eaten, so the position counts it.
        if (digit < 0) fail("invalid escape");
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

std::string LineReader::read_string_body(bool keep) {
    std::string out;
    for (;;) {
        if (at_end()) fail("EOF while parsing a string");
        char c = m_text[m_index];
        if (c == '"') {
            // Plain bytes are gathered unchecked and the whole text is validated once here. The
            // closing quote is not yet eaten, so the fault is placed just before it.
            if (keep && !utf8::is_valid(out)) fail("invalid unicode code point");
            eat();
            return out;
        }
        // The cast keeps bytes from 0x80 up out of the control range where char is signed and they
        // would be negative.
        if (static_cast<unsigned char>(c) < 0x20) {
            eat();
            fail("control character (\\u0000-\\u001F) found while parsing a string");
        }
        eat();
        if (c != '\\') {
            if (keep) out.push_back(c);
            continue;
        }
        if (at_end()) fail("EOF while parsing a string");
        char escape = m_text[m_index++];
        switch (escape) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            char32_t unit = read_hex_escape();
            if (!keep) break; // skipped strings are not checked for surrogates
            if (unit >= 0xdc00 && unit <= 0xdfff) fail("lone leading surrogate in hex escape");
            if (unit >= 0xd800 && unit <= 0xdbff) {
                for (char expected : {'\\', 'u'}) {
                    if (at_end()) fail("EOF while parsing a string");
                    if (m_text[m_index++] != expected) fail("unexpected end of hex escape");
                }
                char32_t low = read_hex_escape();
                if (low < 0xdc00 || low > 0xdfff) fail("lone leading surrogate in hex escape");
                // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            }
            utf8::append(out, unit);
            break;
        }
        default: fail("invalid escape");
        }
    }
}

std::string LineReader::read_string() { return read_string_body(true); }

std::string LineReader::read_key() {
    eat(); // the opening quote, seen by next_key
    return read_string();
}

void LineReader::refuse_value(std::string_view expected) {
    auto c = peek_past_white_space();
    if (!c) fail_at_peek("EOF while parsing a value");
    switch (*c) {
    // fail throws, so these cases do not fall through to the next one.
    case '[': fail(messages::invalid_type("sequence", expected));
    case '{': fail(messages::invalid_type("map", expected));
    case '"':
    case 'n':
    case 't':
    case 'f':
    case '-':
        break;
    default:
        if (!is_digit(*c)) fail_at_peek("expected value");
    }
    // The value is read in full so that the message can describe it; a syntax fault inside it is
    // thrown from here and takes precedence over the type fault.
    Json value = read_value();
    fail(messages::invalid_type(messages::describe(value), expected));
}

// The caller sets first to true before the first call and passes the same variable each time; it
// waives the comma before the first element alone.
bool LineReader::next_element(bool& first) {
    auto c = peek_past_white_space();
    if (!c) fail_at_peek("EOF while parsing a list");
    if (*c == ']') return false;
    if (first) {
        first = false;
        return true;
    }
    if (*c != ',') fail_at_peek("expected `,` or `]`");
    eat();
    c = peek_past_white_space();
    if (!c) fail_at_peek("EOF while parsing a value");
    // Without this check the bracket would be taken for the start of an element, and [1,] would
    // get a different message.
    if (*c == ']') fail_at_peek("trailing comma");
    return true;
}

bool LineReader::next_key(bool& first) {
    auto c = peek_past_white_space();
    if (!c) fail_at_peek("EOF while parsing an object");
    if (*c == '}') return false;
    if (first) {
        first = false;
    } else {
        if (*c != ',') fail_at_peek("expected `,` or `}`");
        eat();
        c = peek_past_white_space();
        if (!c) fail_at_peek("EOF while parsing a value");
    }
    // A closing brace can get here only after a comma, since a plain end has already returned
    // false.
    if (*c == '}') fail_at_peek("trailing comma");
    if (*c != '"') fail_at_peek("key must be a string");
    return true;
}

void LineReader::read_colon() {
    auto c = peek_past_white_space();
    if (!c) fail_at_peek("EOF while parsing an object");
    if (*c != ':') fail_at_peek("expected `:`");
    eat();
}

// Recurses once for each nested container; open_container bounds the depth and with it the stack.
Json LineReader::read_value() {
    auto c = peek_past_white_space();
    if (!c) fail_at_peek("EOF while parsing a value");
    switch (*c) {
    case 'n': eat(); read_literal("ull"); return nullptr;
    case 't': eat(); read_literal("rue"); return true;
    case 'f': eat(); read_literal("alse"); return false;
    case '"': eat(); return read_string();
    case '[': {
        open_container();
        eat();
        Json array = Json::array();
        bool first = true;
        while (next_element(first)) array.push_back(read_value());
        eat();
        close_container();
        return array;
    }
    case '{': {
        open_container();
        eat();
        Json object = Json::object();
        bool first = true;
        while (next_key(first)) {
            std::string key = read_key();
            read_colon();
            // A repeated key overwrites the earlier value, so the last one wins.
            object[key] = read_value();
        }
        eat();
        close_container();
        return object;
    }
    default:
        if (*c == '-' || is_digit(*c)) return read_number(true);
        fail_at_peek("expected value");
    }
}

// Each pass of the outer loop reads one scalar or opens one bracket. The inner loop then closes
// finished containers and finds where the next value starts, and in an object the key and colon
// are consumed before going round again.
void LineReader::skip_value() {
    // Iterative, so that an ignored member may nest to any depth.
    std::string frames;
    for (;;) {
        auto c = peek_past_white_space();
        if (!c) fail_at_peek("EOF while parsing a value");
        bool opened = false;
        switch (*c) {
        case 'n': eat(); read_literal("ull"); break;
        case 't': eat(); read_literal("rue"); break;
        case 'f': eat(); read_literal("alse"); break;
        case '"': eat(); read_string_body(false); break;
        case '[':
        case '{':
            frames.push_back(*c);
            eat();
            opened = true;
            break;
        default:
            if (*c != '-' && !is_digit(*c)) fail_at_peek("expected value");
            read_number(false);
        }
        if (frames.empty()) return;
        // Right after an opening bracket no comma may come, only the closing bracket or the first
        // element.
        bool accept_comma = !opened;
        for (;;) {
            auto next = peek_past_white_space();
            char frame = frames.back();
            if (!next) fail_at_peek(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            if (*next == ',' && accept_comma) {
                eat();
                break;
            }
            if (*next == (frame == '[' ? ']' : '}')) {
                eat();
                frames.pop_back();
                if (frames.empty()) return;
                // The container just closed was itself a value in the one around it, so a comma or
                // another closing bracket may follow. In [[1]] two passes here empty the stack.
                accept_comma = true;
                continue;
            }
            // Without accept_comma the byte begins the first element or key and is left uneaten
            // for the code below and the next pass.
            if (accept_comma) fail_at_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
            break;
        }
        if (frames.back() == '{') {
            auto key = peek_past_white_space();
            if (!key) fail_at_peek("EOF while parsing an object");
            if (*key != '"') fail_at_peek("key must be a string");
            eat();
            read_string_body(false);
            read_colon();
        }
    }
}

} // namespace kuv::script
