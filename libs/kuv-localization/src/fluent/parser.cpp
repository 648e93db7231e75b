// Recursive descent over Fluent Syntax 1.0. A failure inside an entry throws
// a ParseFailure that the entry loop turns into junk: the source is skipped
// to the next line that may start an entry, and parsing goes on from there.
#include <kuv/localization/fluent/ast.hpp>

#include <kuv/base/utf8.hpp>

#include <algorithm>
#include <limits>

namespace kuv::fluent {
namespace {

// Placeables and calls nest by recursion. Real catalogs nest a few levels;
// the limit keeps a hostile source from overflowing the stack of a worker
// thread (2 MiB) and leaves room for the resolver, which follows the same
// nesting.
constexpr std::size_t max_nesting = 100;

// The offset counts bytes in the text after normalize_line_ends, where a CR LF pair has become one
// byte.
struct ParseFailure {
    std::size_t offset;
    std::string message;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '-'; }
// "NUMBER" passes and "Number" does not. An empty name would pass too, but the caller hands in an
// identifier, which has at least one letter.
bool is_function_name(std::string_view id) {
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '-'; });
}
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Lets the parser look for '\n' alone. A CR without a following LF stays as part of the text.
std::string normalize_line_ends(std::string_view source) {
    std::string text;
    text.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
        text += source[i];
    }
    return text;
}

// A pattern element before dedentation: indents are kept apart so that the
// common indentation can be cut from them.
struct RawElement {
    // An Indent holds the line breaks before a line followed by its leading spaces; the one that
    // opens a block pattern has spaces alone.
    enum class Kind { Text, Indent, Placeable } kind;
    std::string text;
    std::shared_ptr<const Expression> placeable;
};

// m_pos is the single cursor: parse methods move it past what they have read, while the *_end
// helpers and peek variables look ahead without moving it. A method that returns none leaves it
// where it was, so the caller can try something else.
class Parser {
public:
    explicit Parser(std::string text) : m_s(std::move(text)) {}

    std::pair<Resource, std::vector<SyntaxError>> run() {
        Resource resource;
        std::vector<SyntaxError> errors;
        // Blank lines are skipped up to the start of the next filled line, not into its
        // indentation, so an indented line is not taken for an entry.
        skip_blank_block();
        while (!at_end()) {
            std::size_t start = m_pos;
            m_nesting = 0;  // a failed entry leaves it raised
            try {
                parse_entry(resource);
                expect_line_end();
            } catch (const ParseFailure& failure) {
                errors.push_back({failure.offset, failure.message});
                // The start is passed along so that recovery cannot go back before the failed
                // entry, which would read it again without end.
                skip_to_next_entry_start(start);
            }
            skip_blank_block();
        }
        return {std::move(resource), std::move(errors)};
    }

private:
    [[nodiscard]] bool at_end() const { return m_pos >= m_s.size(); }
    // Reads '\0' past the end, so look-ahead needs no bounds check. A NUL byte in the source gives
    // the same value, hence the separate at_end() tests in loops that copy text.
    [[nodiscard]] char current() const { return at_end() ? '\0' : m_s[m_pos]; }
    [[nodiscard]] char at(std::size_t pos) const { return pos < m_s.size() ? m_s[pos] : '\0'; }
    [[noreturn]] void fail(std::string message) const { throw ParseFailure{m_pos, std::move(message)}; }

    // Placeables and call arguments share this count. The matching decrement runs on success, and
    // run() clears what a failure leaves behind.
    void enter_nested() {
        if (++m_nesting > max_nesting)
            fail("Placeables and calls nested too deeply (more than " + std::to_string(max_nesting) + " levels)");
    }

    void expect(char c) {
        if (current() != c) fail(std::string("Expected token: \"") + c + "\"");
        ++m_pos;
    }
    void expect_line_end() {
        // The end of the source counts as a line end, so the last entry needs no newline.
        if (at_end()) return;
        if (current() != '\n') fail("Expected a line end");
        ++m_pos;
    }
    std::size_t blank_inline_end(std::size_t pos) const {
        while (at(pos) == ' ') ++pos;
        return pos;
    }
    void skip_blank_inline() { m_pos = blank_inline_end(m_pos); }
    void skip_blank() {
        while (current() == ' ' || current() == '\n') ++m_pos;
    }
    // End of the run of blank lines starting at `pos`, and how many there were.
    std::pair<std::size_t, std::size_t> blank_block_end(std::size_t pos) const {
        std::size_t lines = 0;
        for (;;) {
            // In "\n  \n  x" two blank lines are passed and the result is the start of the third
            // line, before its spaces, so the caller can still measure the indentation. Spaces
            // that run to the end of the source belong to the block but are not counted as a line.
            std::size_t after = blank_inline_end(pos);
            if (at(after) == '\n') {
                pos = after + 1;
                ++lines;
                continue;
            }
            if (after >= m_s.size()) return {after, lines};
            return {pos, lines};
        }
    }
    void skip_blank_block() { m_pos = blank_block_end(m_pos).first; }

    void skip_to_next_entry_start(std::size_t junk_start) {
        // A failure may lie beyond the line that caused it. In "a = {\nb = 1" the open brace takes
        // in "b" and fails at the "=" after it; going back to the newline before "b" lets "b = 1"
        // be read as an entry of its own.
        auto last_newline = m_s.rfind('\n', m_pos == 0 ? 0 : m_pos - 1);
        if (last_newline != std::string::npos && junk_start < last_newline && last_newline < m_pos) m_pos = last_newline;
        while (!at_end()) {
            if (current() != '\n') {
                ++m_pos;
                continue;
            }
            ++m_pos;
            char first = current();
            if (is_alpha(first) || first == '-' || first == '#') break;
        }
    }

    // The first character decides the kind of entry. Messages and terms are added to the resource
    // once they are complete, so a failed one leaves nothing behind.
    void parse_entry(Resource& resource) {
        char c = current();
        if (c == '#') return parse_comment();
        if (c == '-') return parse_term(resource);
        if (is_alpha(c)) return parse_message(resource);
        fail("Expected an entry start");
    }

    // Comments are checked and skipped, with nothing stored. The first line sets the level, one to
    // three "#"; a fourth fails where a space is expected.
    void parse_comment() {
        int level = -1;
        for (;;) {
            int count = 0;
            while (current() == '#' && count < (level < 0 ? 3 : level)) {
                ++m_pos;
                ++count;
            }
            if (level < 0) level = count;
            if (!at_end() && current() != '\n') {
                expect(' ');
                while (!at_end() && current() != '\n') ++m_pos;
            }
            // A following line of the same comment level continues the comment.
            bool continues = current() == '\n' && m_s.compare(m_pos + 1, static_cast<std::size_t>(level),
                                                               std::string(static_cast<std::size_t>(level), '#')) == 0;
            // Looks at the character after the level's marks, so a "## " line does not continue a
            // "#" comment but starts a new one.
            char after = at(m_pos + 1 + static_cast<std::size_t>(level));
            if (continues && (after == ' ' || after == '\n')) {
                ++m_pos;
                continue;
            }
            break;
        }
    }

    std::string parse_identifier() {
        if (!is_alpha(current())) fail("Expected a character from range: \"a-zA-Z\"");
        std::size_t start = m_pos;
        while (is_identifier_char(current())) ++m_pos;
        return m_s.substr(start, m_pos - start);
    }

    void parse_message(Resource& resource) {
        Message message;
        message.id = parse_identifier();
        skip_blank_inline();
        expect('=');
        // With nothing after "=", the value is none and the cursor stays put, so attributes on the
        // following lines can still make the message valid.
        message.value = maybe_pattern();
        message.attributes = parse_attributes();
        if (!message.value && message.attributes.empty())
            fail("Expected message \"" + message.id + "\" to have a value or attributes");
        resource.messages.push_back(std::move(message));
    }

    // Unlike a message, a term needs a value; attributes alone are not enough.
    void parse_term(Resource& resource) {
        expect('-');
        Term term;
        term.id = parse_identifier();
        skip_blank_inline();
        expect('=');
        auto value = maybe_pattern();
        if (!value) fail("Expected term \"-" + term.id + "\" to have a value");
        term.value = std::move(*value);
        term.attributes = parse_attributes();
        resource.terms.push_back(std::move(term));
    }

    std::vector<Attribute> parse_attributes() {
        std::vector<Attribute> attributes;
        for (;;) {
            // Looks across blanks and line breaks with a separate position. If no "." follows,
            // m_pos still stands at the line end that run() expects after the entry.
            std::size_t peek = m_pos;
            while (at(peek) == ' ' || at(peek) == '\n') ++peek;
            if (at(peek) != '.') return attributes;
            m_pos = peek + 1;
            Attribute attribute;
            attribute.id = parse_identifier();
            skip_blank_inline();
            expect('=');
            auto value = maybe_pattern();
            if (!value) fail("Expected value");
            attribute.value = std::move(*value);
            attributes.push_back(std::move(attribute));
        }
    }

    // True when the line at `pos` (after blank lines) continues a pattern:
    // an indented line that starts with text, or any line that starts with "{".
    bool is_value_continuation(std::size_t pos) const {
        std::size_t after = blank_inline_end(pos);
        char c = at(after);
        if (c == '{') return true;
        if (after == pos) return false;
        // These characters begin something else on an indented line: "}" closes a select, "."
        // starts an attribute, and "[" and "*" start a variant. To begin a line with one of them,
        // the text has to put it in a string literal placeable.
        return after < m_s.size() && c != '}' && c != '.' && c != '[' && c != '*' && c != '\n';
    }

    // Text on the same line starts an inline pattern. Otherwise the first filled line is examined,
    // and if it continues the value the cursor moves to its start so that its indentation is
    // counted.
    std::optional<Pattern> maybe_pattern() {
        std::size_t peek = blank_inline_end(m_pos);
        if (peek < m_s.size() && at(peek) != '\n') {
            m_pos = peek;
            return parse_pattern(false);
        }
        std::size_t block = blank_block_end(peek).first;
        if (is_value_continuation(block)) {
            m_pos = block;
            return parse_pattern(true);
        }
        return std::nullopt;
    }

    Pattern parse_pattern(bool is_block) {
        std::vector<RawElement> elements;
        // The maximum stands for "no indent seen yet". The first line of an inline pattern has no
        // indentation of its own, so just the lines after it lower this.
        std::size_t common_indent = std::numeric_limits<std::size_t>::max();
        if (is_block) {
            std::size_t indent_end = blank_inline_end(m_pos);
            common_indent = indent_end - m_pos;
            elements.push_back({RawElement::Kind::Indent, std::string(common_indent, ' '), nullptr});
            m_pos = indent_end;
        }
        while (!at_end()) {
            char c = current();
            if (c == '\n') {
                auto [block_end, blank_lines] = blank_block_end(m_pos + 1);
                // Leaves the cursor on the newline, where expect_line_end and parse_attributes go
                // on.
                if (!is_value_continuation(block_end)) break;
                std::size_t indent_end = blank_inline_end(block_end);
                std::size_t indent = indent_end - block_end;
                // Lines indented by 4 and 6 give 4, so the second keeps two spaces. A line that
                // starts with "{" in the first column brings it down to 0, and the others keep all
                // their indentation.
                common_indent = std::min(common_indent, indent);
                elements.push_back(
                    {RawElement::Kind::Indent, std::string(1 + blank_lines, '\n') + std::string(indent, ' '), nullptr});
                m_pos = indent_end;
            } else if (c == '{') {
                elements.push_back({RawElement::Kind::Placeable, {}, parse_placeable()});
            } else if (c == '}') {
                // This also means that the "}" closing a select cannot follow a variant's text on
                // the same line.
                fail("Unbalanced closing brace in TextElement.");
            } else {
                std::size_t start = m_pos;
                while (!at_end() && current() != '{' && current() != '}' && current() != '\n') ++m_pos;
                elements.push_back({RawElement::Kind::Text, m_s.substr(start, m_pos - start), nullptr});
            }
        }
        return dedent(std::move(elements), common_indent);
    }

    // Cuts the common indentation and joins neighbouring text. "one", a line break with indent,
    // and "two" end up as one element, and the resolver relies on the element count to tell plain
    // text from mixed patterns.
    static Pattern dedent(std::vector<RawElement> elements, std::size_t common_indent) {
        Pattern pattern;
        for (auto& element : elements) {
            if (element.kind == RawElement::Kind::Placeable) {
                pattern.elements.push_back({{}, element.placeable});
                continue;
            }
            if (element.kind == RawElement::Kind::Indent) {
                // The spaces stand at the end of an indent, so shortening it removes spaces and
                // keeps the line breaks: "\n" and six spaces, less four, leaves "\n" and two.
                element.text.resize(element.text.size() - std::min(common_indent, element.text.size()));
                if (element.text.empty()) continue;
            }
            if (!pattern.elements.empty() && !pattern.elements.back().placeable) {
                pattern.elements.back().text += element.text;
                continue;
            }
            pattern.elements.push_back({std::move(element.text), nullptr});
        }
        if (!pattern.elements.empty() && !pattern.elements.back().placeable) {
            auto& text = pattern.elements.back().text;
            // Trailing blanks go from text alone; a last placeable such as {" "} keeps its space.
            // If nothing but blanks is left, find_last_not_of returns npos, adding 1 gives 0, and
            // the emptied element is dropped.
            text.erase(text.find_last_not_of(" \n") + 1);
            if (text.empty()) pattern.elements.pop_back();
        }
        return pattern;
    }

    std::shared_ptr<const Expression> parse_placeable() {
        expect('{');
        enter_nested();
        skip_blank();
        auto expression = std::make_shared<Expression>(parse_expression());
        // No blanks to skip here, as parse_expression has already passed those after the
        // expression.
        expect('}');
        --m_nesting;
        return expression;
    }

    // Reads one inline expression and, if "->" follows, makes it the selector of a select.
    // Variables, literals, function calls and term attributes may select. A term attribute may do
    // nothing else here, so without the arrow it is refused.
    Expression parse_expression() {
        Expression selector = parse_inline_expression();
        skip_blank();
        // Identifiers may contain "-", so the arrow needs a blank before it: in "$n->" the name
        // would be read as "n-".
        if (current() == '-' && at(m_pos + 1) == '>') {
            using Kind = Expression::Kind;
            if (selector.kind == Kind::Message && !selector.attribute)
                fail("Message references cannot be used as selectors.");
            if (selector.kind == Kind::Message) fail("Message attributes cannot be used as selectors.");
            if (selector.kind == Kind::Term && !selector.attribute) fail("Terms cannot be used as selectors.");
            if (selector.kind == Kind::Placeable) fail("Placeables cannot be used as selectors.");
            m_pos += 2;
            skip_blank_inline();
            expect_line_end();
            Expression select;
            select.kind = Kind::Select;
            select.inner = std::make_shared<Expression>(std::move(selector));
            parse_variants(select);
            return select;
        }
        if (selector.kind == Expression::Kind::Term && selector.attribute)
            fail("Term attributes cannot be used as placeables.");
        return selector;
    }

    void parse_variants(Expression& select) {
        bool has_default = false;
        skip_blank();
        while (current() == '[' || (current() == '*' && at(m_pos + 1) == '[')) {
            bool is_default = current() == '*';
            if (is_default) {
                if (has_default) fail("Expected one default variant");
                ++m_pos;
                has_default = true;
                // The index the default is about to get, as it is added further down. Both checks
                // on has_default together leave exactly one, so the resolver can use the index
                // directly.
                select.default_variant = select.variants.size();
            }
            expect('[');
            skip_blank();
            Variant variant;
            // Numeric keys are kept as written and flagged, because the resolver compares them by
            // value and the other keys as text or plural category.
            if (is_digit(current()) || current() == '-') {
                variant.numeric_key = true;
                variant.key = parse_number();
            } else {
                variant.key = parse_identifier();
            }
            skip_blank();
            expect(']');
            auto value = maybe_pattern();
            if (!value) fail("Expected value");
            variant.value = std::move(*value);
            select.variants.push_back(std::move(variant));
            expect_line_end();
            skip_blank();
        }
        if (select.variants.empty()) fail("Expected at least one variant after \"->\"");
        if (!has_default) fail("Expected default variant");
    }

    // Chosen by the first character. The number test has to come before the term test, as both may
    // start with "-": "-5" is a number and "-brand" a term.
    Expression parse_inline_expression() {
        using Kind = Expression::Kind;
        Expression expression;
        char c = current();
        if (c == '{') {
            expression.kind = Kind::Placeable;
            expression.inner = parse_placeable();
        } else if (is_digit(c) || (c == '-' && is_digit(at(m_pos + 1)))) {
            expression.kind = Kind::NumberLiteral;
            expression.name = parse_number();
        } else if (c == '"') {
            expression.kind = Kind::StringLiteral;
            expression.name = parse_string();
        } else if (c == '$') {
            ++m_pos;
            expression.kind = Kind::Variable;
            expression.name = parse_identifier();
        } else if (c == '-') {
            ++m_pos;
            expression.kind = Kind::Term;
            expression.name = parse_identifier();
            expression.attribute = maybe_attribute_accessor();
            // Blanks before "(" are passed just when the bracket is really there; otherwise the
            // cursor stays right after the reference.
            if (at(blank_end(m_pos)) == '(') {
                m_pos = blank_end(m_pos);
                expression.arguments = parse_call_arguments();
            }
        } else if (is_alpha(c)) {
            expression.name = parse_identifier();
            if (at(blank_end(m_pos)) == '(') {
                if (!is_function_name(expression.name))
                    fail("The callee has to be an upper-case identifier or a term");
                m_pos = blank_end(m_pos);
                expression.kind = Kind::Function;
                expression.arguments = parse_call_arguments();
            } else {
                // A name without brackets counts as a message reference, also when it turns out to
                // be the name of a named argument.
                expression.kind = Kind::Message;
                expression.attribute = maybe_attribute_accessor();
            }
        } else {
            fail("Expected an inline expression");
        }
        return expression;
    }

    std::size_t blank_end(std::size_t pos) const {
        while (at(pos) == ' ' || at(pos) == '\n') ++pos;
        return pos;
    }

    std::optional<std::string> maybe_attribute_accessor() {
        if (current() != '.') return std::nullopt;
        ++m_pos;
        return parse_identifier();
    }

    // In "NUMBER($n, digits: 2)" the first argument is positional. "digits" is first read as a
    // message reference, and the ":" after it makes it a name for the literal 2. A comma before
    // the closing bracket is accepted, since the loop tests for ")" again.
    CallArguments parse_call_arguments() {
        CallArguments arguments;
        expect('(');
        enter_nested();
        skip_blank();
        while (current() != ')') {
            Expression argument = parse_inline_expression();
            skip_blank();
            if (current() == ':') {
                if (argument.kind != Expression::Kind::Message || argument.attribute)
                    fail("Expected simple expression as selector");
                ++m_pos;
                skip_blank();
                // Named values are limited to literals, so the resolver can evaluate them without
                // access to any variable.
                Expression value;
                if (current() == '"') {
                    value.kind = Expression::Kind::StringLiteral;
                    value.name = parse_string();
                } else if (is_digit(current()) || current() == '-') {
                    value.kind = Expression::Kind::NumberLiteral;
                    value.name = parse_number();
                } else {
                    fail("Expected literal");
                }
                bool duplicate = std::any_of(arguments.named.begin(), arguments.named.end(),
                                             [&](const NamedArgument& named) { return named.name == argument.name; });
                if (duplicate) fail("The \"" + argument.name + "\" argument appears twice.");
                arguments.named.push_back({argument.name, std::make_shared<Expression>(std::move(value))});
            } else {
                if (!arguments.named.empty()) fail("Positional arguments must not follow named arguments");
                arguments.positional.push_back(std::move(argument));
            }
            skip_blank();
            if (current() != ',') break;
            ++m_pos;
            skip_blank();
        }
        expect(')');
        --m_nesting;
        return arguments;
    }

    std::string parse_digits() {
        std::size_t start = m_pos;
        while (is_digit(current())) ++m_pos;
        // At least one digit is needed, so "1." and a lone "-" fail.
        if (start == m_pos) fail("Expected a character from range: \"0-9\"");
        return m_s.substr(start, m_pos - start);
    }

    // Returned as text and not as a double, because number_from_literal later takes the count of
    // fraction digits from it: "1.0" and "1" are different numbers for plural rules.
    std::string parse_number() {
        std::string value;
        if (current() == '-') {
            ++m_pos;
            value += '-';
        }
        value += parse_digits();
        if (current() == '.') {
            ++m_pos;
            value += '.' + parse_digits();
        }
        return value;
    }

    std::string parse_string() {
        expect('"');
        std::string value;
        // A string has to end on its own line; a line break stops the loop and is reported as an
        // unterminated string.
        while (!at_end() && current() != '"' && current() != '\n') {
            char c = m_s[m_pos++];
            if (c != '\\') {
                value += c;
                continue;
            }
            char escaped = current();
            if (escaped == '\\' || escaped == '"') {
                value += escaped;
                ++m_pos;
            } else if (escaped == 'u' || escaped == 'U') {
                std::size_t length = escaped == 'u' ? 4 : 6;
                ++m_pos;
                std::string hex;
                for (std::size_t i = 0; i < length; ++i) {
                    if (!is_hex(current())) fail("Invalid Unicode escape sequence");
                    hex += m_s[m_pos++];
                }
                auto code_point = static_cast<char32_t>(std::stoul(hex, nullptr, 16));
                // Surrogates and values beyond Unicode cannot be encoded.
                if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = 0xFFFD;
                kuv::utf8::append(value, code_point);
            } else {
                fail("Unknown escape sequence");
            }
        }
        if (current() != '"') fail("Unterminated string expression");
        ++m_pos;
        return value;
    }

    std::string m_s;
    std::size_t m_pos = 0;
    std::size_t m_nesting = 0;
};

} // namespace

// Returns what could be read together with the errors, so one broken entry does not cost the
// caller the others.
std::pair<Resource, std::vector<SyntaxError>> parse(std::string_view source) {
    return Parser(normalize_line_ends(source)).run();
}

} // namespace kuv::fluent
