/*
 * Tests the conversion of a small Markdown dialect into plain text plus styled runs. Tables fix
 * the dialect and the link targets that may open, and a slow backtracking parser kept here serves
 * as the model for short random sources. Longer random sources are turned into markup and read
 * back through Pango, whose bold and italic bytes must match the runs. Very repetitive sources
 * then check that the real parser does not backtrack itself to a standstill.
 */
#include <kuv/spec/markdown.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/spec/link_target.hpp>

#include "pango_check.hpp"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

const kuv::TextFont base_font = kuv::TextFont::named(6);

// A run as a short text: its range and "b" bold, "i" italic, "c" code, "s"
// strikethrough, "L<target>" link.
std::string describe(const kuv::TextRun& run) {
    // Offsets are bytes of the output text. Font, colour and underline are left out, so equal
    // descriptions do not prove equal runs; one test below compares a whole run for that reason.
    std::string out = std::to_string(run.start) + ".." + std::to_string(run.end) + " ";
    if (run.weight == 6) out += 'b';
    if (run.italic) out += 'i';
    if (run.monospace) out += 'c';
    if (run.strikethrough) out += 's';
    if (run.link) out += "L" + *run.link;
    return out;
}

std::vector<std::string> describe(const std::vector<kuv::TextRun>& runs) {
    std::vector<std::string> out;
    for (const auto& run : runs) out.push_back(describe(run));
    return out;
}

TEST(Markdown, InlineDialect) {
    struct Case {
        const char* source;
        std::string text;
        std::vector<std::string> runs;
    };
    // Runs do not overlap: "**a *b* c**" gives three, with the middle one carrying both styles.
    // Offsets count UTF-8 bytes, so an italic "\xC3\xA9" covers 0..2. The invalid byte \xFF
    // becomes the three-byte U+FFFD, which moves the "b" after it to 4..5. A link target ends at
    // the first ")", which is why the javascript case leaves a ")" in the text.
    const Case cases[] = {
        {"**bold** plain *italic*", "bold plain italic", {"0..4 b", "11..17 i"}},
        {"__bold__ and _italic_", "bold and italic", {"0..4 b", "9..15 i"}},
        {"snake_case_name", "snakecasename", {"5..9 i"}},
        {"a * b", "a * b", {}},
        {"`a*b*c` d", "a*b*c d", {"0..5 c"}},
        {"`a\\`b`", "a`b", {"0..3 c"}},
        {"~~gone~~ kept", "gone kept", {"0..4 s"}},
        {"~single~", "~single~", {}},
        {"[text]( https://example.org )", "text", {"0..4 Lhttps://example.org"}},
        {"[text] (https://example.org)", "[text] (https://example.org)", {}},
        {"\\*not\\*", "*not*", {}},
        {"****", "", {}},
        {"plain text", "plain text", {}},
        {"***both***", "both", {"0..4 bi"}},
        {"**a *b* c**", "a b c", {"0..2 b", "2..3 bi", "3..5 b"}},
        // A closing delimiter is looked for before anything else, so "**" ends an italic span.
        {"*a **b***", "a b**", {"0..2 i", "2..3 i"}},
        {"*one **two*", "one two", {"0..4 i", "4..7 i"}},
        {"**unclosed", "**unclosed", {}},
        {"a\n**b**\nc", "a\nb\nc", {"2..3 b"}},
        {"*\xC3\xA9*", "\xC3\xA9", {"0..2 i"}},
        {"\\a \\", "\\a \\", {}},
        {"[**x**](mailto:me@example.org)", "x", {"0..1 bLmailto:me@example.org"}},
        {"**[x](HTTPS://E.ORG)**", "x", {"0..1 bLHTTPS://E.ORG"}},
        {"[x](https://e.org) and `[y](z)`", "x and [y](z)", {"0..1 Lhttps://e.org", "6..12 c"}},
        {"[no target](", "[no target](", {}},
        {"[a](b", "[a](b", {}},
        // The link text must end at the first "]": nested links and escaped
        // brackets leave the outer "[" as text.
        {"[a [b](https://b) c](https://a)", "[a b c](https://a)", {"3..4 Lhttps://b"}},
        {"[a\\](https://b) c](https://a)", "[a](https://b) c](https://a)", {}},
        // Targets of rendered text open only on the web or by mail.
        {"[x](javascript:alert(1))", "x)", {}},
        {"[x](file:///etc/passwd)", "x", {}},
        {"[x](#settings)", "x", {}},
        {"**[x](ftp://e.org)**", "x", {"0..1 b"}},
        {"a\xFF*b*", "a\xEF\xBF\xBD" "b", {"4..5 i"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto styled = kuv::markdown_to_runs(c.source, base_font);
        EXPECT_EQ(styled.text, c.text);
        EXPECT_EQ(describe(styled.runs), c.runs);
    }
}

TEST(Markdown, RunsCarryTheBaseFontAndTheLinkStyle) {
    const auto font = kuv::TextFont::with_family("Inter", 15.0);
    auto styled = kuv::markdown_to_runs("~~**[x](https://e.org)**~~", font);
    // Strike, bold and link nest around a single "x". The outer levels add no text of their own,
    // so one run with all the styles comes out instead of three.
    ASSERT_EQ(styled.runs.size(), 1U);
    kuv::TextRun expected;
    expected.font = font;
    expected.weight = 6;
    expected.strikethrough = kuv::TextLine{};
    expected.link = "https://e.org";
    expected.foreground = kuv::Color::role(kuv::PaletteRole::AccentText);
    expected.underline = kuv::TextLine{};
    expected.start = 0;
    expected.end = 1;
    EXPECT_EQ(styled.runs[0], expected);
}

TEST(LinkTarget, OnlyWebAndMailTargetsOpen) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org", true}, {"http://example.org", true}, {"mailto:me@example.org", true},
        {"HtTpS://x", true},           {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"#settings", false},          {"example.org", false},        {"", false},
        {" https://x", false},         {"https ://x", false},         {"ssh://host", false},
        {"mailto", false},             {"httpx://x", false},
    };
    for (const auto& [target, openable] : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(kuv::is_openable_link(target), openable);
    }
}

// The parser as written first: each span is tried by parsing on and undone
// when it never closes. Exponential, but obviously faithful; the real parser
// must agree with it everywhere.
class ReferenceParser {
public:
    // Source and font are held by view and by reference, so both must outlive the parser.
    ReferenceParser(std::string_view source, const kuv::TextFont& font) : m_source(source), m_font(font) {}

    // Callable on a temporary only, because it moves the result out and leaves the parser spent.
    // The top level has no closing delimiter and runs to the end of the source, so its answer is
    // of no interest.
    kuv::StyledText parse() && {
        parse_level(0, std::nullopt, {});
        return std::move(m_out);
    }

private:
    // Separate bits, so nested styles add up: bold with italic inside is 1 | 2 = 3.
    enum : std::uint8_t { bold = 1, italic = 2, code = 4, strike = 8 };

    bool at(std::string_view text) const { return m_source.substr(m_pos).starts_with(text); }

    kuv::TextRun make_run(std::uint8_t flags, const std::optional<std::string>& link, std::size_t start, std::size_t end) const {
        kuv::TextRun run;
        run.font = m_font;
        run.italic = flags & italic;
        run.monospace = flags & code;
        if (flags & bold) run.weight = 6;
        if (flags & strike) run.strikethrough = kuv::TextLine{};
        if (link) {
            run.link = link;
            run.foreground = kuv::Color::role(kuv::PaletteRole::AccentText);
            run.underline = kuv::TextLine{};
        }
        run.start = start;
        run.end = end;
        return run;
    }

    // Reads one nesting level until `closing` or the end of the source and tells whether `closing`
    // was found. `marker` is the output offset from which this level's text has no run yet;
    // inner() moves it forward whenever a nested span succeeds.
    bool parse_level(std::uint8_t flags, const std::optional<std::string>& link, std::string_view closing) {
        std::size_t marker = m_out.text.size();
        bool closed = false;
        while (m_pos < m_source.size()) {
            // Comes before escapes and openers. In "*a **b***" the first star of "**" therefore
            // ends the italic span, and the second star opens a new one.
            if (!closing.empty() && at(closing)) {
                m_pos += closing.size();
                closed = true;
                break;
            }
            const char c = m_source[m_pos];
            // Stands before the code test, so a backslash also escapes inside code: "`a\`b`"
            // yields "a`b". The cast is needed because ispunct is undefined for negative char
            // values. A backslash at the end or before a letter stays as text.
            if (c == '\\' && m_pos + 1 < m_source.size() && std::ispunct(static_cast<unsigned char>(m_source[m_pos + 1]))) {
                m_out.text += m_source[m_pos + 1];
                m_pos += 2;
                continue;
            }
            if (!(flags & code)) {
                const bool doubled = m_pos + 1 < m_source.size() && m_source[m_pos + 1] == c;
                // Doubled delimiters are tried before single ones, so "***both***" opens bold
                // first and italic inside it. A single "~" matches no branch and is copied as
                // text.
                if ((c == '*' || c == '_') && doubled) { span(flags, link, marker, bold, std::string(2, c)); continue; }
                if (c == '*' || c == '_') { span(flags, link, marker, italic, std::string(1, c)); continue; }
                if (c == '`') { span(flags, link, marker, code, "`"); continue; }
                if (c == '~' && doubled) { span(flags, link, marker, strike, "~~"); continue; }
                if (c == '[' && try_link(flags, link, marker)) continue;
            }
            // Copies a whole character, so a multi-byte sequence is never split between two steps.
            const auto length = kuv::utf8::decode(m_source, m_pos)->length;
            m_out.text.append(m_source.substr(m_pos, length));
            m_pos += length;
        }
        // Emits the run for the stretch since the last nested span. This happens even when the
        // level was not closed; inner() then removes the run again. Text without style or link
        // gets no run.
        if (m_out.text.size() > marker && (flags || link)) m_out.runs.push_back(make_run(flags, link, marker, m_out.text.size()));
        return closed;
    }

    // Parses the inner level; on success adds the outer stretch before it and
    // answers true, else undoes everything and appends the opening character.
    bool inner(std::uint8_t flags, const std::optional<std::string>& link, std::size_t& marker, std::uint8_t inner_flags,
               const std::optional<std::string>& inner_link, std::string_view closing, std::size_t open_length,
               std::size_t expected_close) {
        // These three values are all that is needed to undo the attempt, since parsing a level
        // only appends to the text and changes the run list from this point on.
        const std::size_t remembered = m_out.text.size(), runs = m_out.runs.size(), start = m_pos;
        m_pos += open_length;
        const bool closed = parse_level(inner_flags, inner_link, closing);
        if (closed && (expected_close == std::string::npos || m_pos == expected_close)) {
            if (remembered > marker && (flags || link)) {
                // The inner level has already added its runs, so the outer stretch goes in front
                // of them to keep the list ordered by start. For "**a *b* c**", 2..3 is there
                // first and 0..2 is inserted before it.
                auto before = std::find_if(m_out.runs.begin(), m_out.runs.end(),
                                           [&](const kuv::TextRun& r) { return r.start >= remembered; });
                m_out.runs.insert(before, make_run(flags, link, marker, remembered));
            }
            marker = m_out.text.size();
            return true;
        }
        // `marker` is left alone here, so the outer stretch simply continues through the text that
        // follows.
        m_out.runs.resize(runs);
        m_out.text.resize(remembered);
        m_pos = start;
        return false;
    }

    void span(std::uint8_t flags, const std::optional<std::string>& link, std::size_t& marker, std::uint8_t own,
              const std::string& closing) {
        const std::uint8_t inner_flags = static_cast<std::uint8_t>((flags & ~code) | own);
        if (inner(flags, link, marker, inner_flags, link, closing, closing.size(), std::string::npos)) return;
        // One character is given up, even when the opener had two. In "**unclosed" the first star
        // becomes text, and the second is then tried as an italic opener before it becomes text
        // too.
        m_out.text += m_source[m_pos];
        m_pos += 1;
    }

    bool try_link(std::uint8_t flags, const std::optional<std::string>& link, std::size_t& marker) {
        // Looks ahead for the first "]", a "(" right after it and the next ")" before parsing the
        // link text. On any miss nothing has changed, and the caller copies "[" as an ordinary
        // character.
        const auto bracket = m_source.find(']', m_pos + 1);
        if (bracket == std::string::npos || bracket + 1 >= m_source.size() || m_source[bracket + 1] != '(') return false;
        const auto paren = m_source.find(')', bracket + 2);
        if (paren == std::string::npos) return false;
        const auto target = kuv::utf8::trim(m_source.substr(bracket + 2, paren - bracket - 2));
        std::optional<std::string> inner_link = link;
        // A link already in force is kept. A target that may not open leaves the link empty, so
        // the text still appears with its other styles and the target is dropped.
        if (!inner_link && kuv::is_openable_link(target)) inner_link = std::string(target);
        if (!inner(flags, link, marker, static_cast<std::uint8_t>(flags & ~code), inner_link, "]", 1, bracket + 1))
            return false;
        // inner() stopped just behind "]"; this skips the whole "(target)" part.
        m_pos = paren + 1;
        return true;
    }

    std::string_view m_source;
    const kuv::TextFont& m_font;
    std::size_t m_pos = 0;
    kuv::StyledText m_out;
};

std::string random_source(std::mt19937& random, int max_tokens) {
    // Each token is made of whole characters, so the sources are valid UTF-8; the invalid byte is
    // left to the table above. Delimiters outnumber plain text so that spans often collide.
    static const char* const tokens[] = {"*", "_", "`", "~", "[", "]", "(", ")", "\\", "a", " ", "\xC3\xA9", "http:x", "\n"};
    std::uniform_int_distribution<int> count(0, max_tokens), pick(0, std::size(tokens) - 1);
    std::string source;
    for (int i = count(random); i > 0; --i) source += tokens[pick(random)];
    return source;
}

TEST(Markdown, AgreesWithTheTryAndUndoParserOnRandomSources) {
    // A fixed seed repeats the same sources from run to run. The limit of 11 tokens keeps the
    // exponential reference parser affordable over 20000 rounds.
    std::mt19937 random(7105);
    for (int round = 0; round < 20000; ++round) {
        const auto source = random_source(random, 11);
        SCOPED_TRACE(source);
        auto expected = ReferenceParser(source, base_font).parse();
        auto styled = kuv::markdown_to_runs(source, base_font);
        ASSERT_EQ(styled.text, expected.text);
        ASSERT_EQ(describe(styled.runs), describe(expected.runs));
    }
}

TEST(Markdown, RandomSourcesGiveRunsThatValidateAndMarkupThatPangoReads) {
    std::mt19937 random(1057);
    for (int round = 0; round < 3000; ++round) {
        // Sources can be far longer here, up to 120 tokens, because the reference parser takes no
        // part.
        const auto source = random_source(random, 120);
        SCOPED_TRACE(source);
        auto styled = kuv::markdown_to_runs(source, base_font);
        ASSERT_EQ(kuv::TextRuns::validate(styled.text, styled.runs), std::nullopt);
        // GtkLabel reads the link elements itself and hands the rest to Pango.
        static const std::regex link_element(R"(<a href="[^"]*">|</a>)");
        const auto markup = std::regex_replace(kuv::TextRuns::to_markup(styled.text, styled.runs, 13.0), link_element, "");
        std::string error;
        auto parsed = kuv::spec_test::parse_pango_markup(markup, &error);
        ASSERT_TRUE(parsed) << error;
        ASSERT_EQ(parsed->text, styled.text);
        // Spreads the runs into one flag per byte, the form in which ParsedMarkup reports them. A
        // bold run 1..3 sets bytes 1 and 2; bytes outside the runs stay false.
        std::vector<bool> bold(styled.text.size()), italic(styled.text.size());
        for (const auto& run : styled.runs) {
            for (auto i = run.start; i < run.end; ++i) {
                bold[i] = run.weight == 6;
                italic[i] = run.italic;
            }
        }
        EXPECT_EQ(parsed->bold, bold);
        EXPECT_EQ(parsed->italic, italic);
    }
}

// Sources on which trying and undoing spans takes exponential time finish
// here at once.
TEST(Markdown, HostileSourcesStayCheap) {
    auto repeat = [](std::string_view unit, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += unit;
        return out;
    };
    // No time is measured: a parser that tried and undid every span would not finish these. They
    // mix openers that never close, brackets without a usable target and deep nesting.
    const std::string sources[] = {
        repeat("*_", 20000),
        repeat("*_~~`", 8000),
        repeat("[", 20000) + "](http://x)",
        repeat("[a](", 10000),
        repeat("**_", 10000) + repeat("_**", 10000),
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.substr(0, 20));
        auto styled = kuv::markdown_to_runs(source, base_font);
        EXPECT_EQ(kuv::TextRuns::validate(styled.text, styled.runs), std::nullopt);
    }
    // Here 20000 spans lie inside one another and all close. Just the innermost level has text, so
    // a single run remains.
    auto nested = kuv::markdown_to_runs(repeat("**_", 10000) + "x" + repeat("_**", 10000), base_font);
    EXPECT_EQ(nested.text, "x");
    ASSERT_EQ(nested.runs.size(), 1U);
    EXPECT_EQ(describe(nested.runs[0]), "0..1 bi");
}

} // namespace
