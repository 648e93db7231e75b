/*
 * Checks how text runs, byte ranges with styling over a UTF-8 string, are validated and written as
 * Pango markup, and how plain text is escaped for it. One table of cases feeds two tests: the
 * first compares the markup byte for byte, the second hands the same markup to a Pango parser and
 * expects the source text back. A seeded random test builds runs that satisfy validation, then
 * compares the bold and italic flags the parser reports for each byte with flags worked out from
 * the runs. Escaping is measured against GLib's own escaper, with a separate table for control
 * characters and broken UTF-8.
 */
#include "pango_check.hpp"

#include <kuv/spec/text_run.hpp>

#include <kuv/base/utf8.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using kuv::Color;
using kuv::Rgba;
using kuv::TextLine;
using kuv::TextRun;
using kuv::TextRuns;
using kuv::spec_test::glib_escape;
using kuv::spec_test::parse_pango_markup;

// Offsets count bytes and the end is exclusive. Nothing is checked here, because some cases need
// inverted or overlong ranges; attributes not set later keep the defaults of TextRun.
TextRun run(std::uint64_t start, std::uint64_t end) {
    TextRun r;
    r.start = start;
    r.end = end;
    return r;
}

// Applies the change to a run that already has its range and returns it by value, so a case can
// sit inside an initializer list and name only the attributes it is about.
template <class Change>
TextRun run(std::uint64_t start, std::uint64_t end, Change&& change) {
    TextRun r = run(start, end);
    change(r);
    return r;
}

const Color red = Color::literal({1, 0, 0, 1});
// Appears as #0066cc in the expected markup: 0.4 * 255 is 102 (66) and 0.8 * 255 is 204 (cc). The
// alpha of 0.5 leaves no trace there.
const Color accent_blue = Color::literal({0.0, 0.4, 0.8, 0.5});

// Pins both the wording and the order of the checks. Overlap with the previous run comes before
// the length check, and the length check before inversion: run 5..4 over 3 bytes is reported as
// ending past the text, not as inverted.
TEST(TextRunsValidate, ReportsTheFirstProblemOfTheFirstBadRun) {
    const std::string accented = "h\xC3\xA9llo";  // é takes bytes 1 and 2
    struct Case {
        const char* name;
        std::string text;
        std::vector<TextRun> runs;
        // Empty when the runs are valid, otherwise the complete message, so rewording a message in
        // validate fails here.
        std::optional<std::string> problem;
    };
    // Runs may touch (0..3, 3..6) and may be empty, even at the very end of the text. In the
    // accented text the character boundaries are 0, 1, 3, 4, 5 and 6, so an offset of 2 is refused
    // both as an end and as a start.
    const Case cases[] = {
        {"no runs", "abc", {}, std::nullopt},
        {"adjacent runs", "abcdef", {run(0, 3), run(3, 6)}, std::nullopt},
        {"empty runs at both ends", "abc", {run(0, 0), run(3, 3)}, std::nullopt},
        {"overlap by one byte", "abcdef", {run(0, 4), run(3, 6)},
         "run 1 starts at 3 but the previous run ends at 4 — runs must be ascending and non-overlapping"},
        {"past the end", "abc", {run(1, 4)}, "run 0 ends at 4 but the text is 3 bytes"},
        {"inverted", "abc", {run(2, 1)}, "run 0 has an inverted range 2..1"},
        {"splits a character at its end", accented, {run(1, 2)}, "run 0 range 1..2 splits a multi-byte character"},
        {"splits a character at its start", accented, {run(0, 1), run(2, 4)}, "run 1 range 2..4 splits a multi-byte character"},
        {"overlap reported before the length", "abc", {run(0, 2), run(1, 9)},
         "run 1 starts at 1 but the previous run ends at 2 — runs must be ascending and non-overlapping"},
        {"length reported before inversion", "abc", {run(5, 4)}, "run 0 ends at 4 but the text is 3 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextRuns::validate(c.text, c.runs), c.problem);
    }
}

struct MarkupCase {
    const char* name;
    std::string text;
    std::vector<TextRun> runs;
    // Point size that size_scale multiplies when the run's font brings no size of its own.
    double base_size;
    std::string markup;
};

// Both the exact comparison and the Pango round trip use these rows, so a new row needs markup
// that Pango itself accepts and that reads back to the unchanged text. Links are therefore tested
// apart.
std::vector<MarkupCase> markup_cases() {
    // Sizes are in 1024ths of a point: 13 * 2 * 1024 = 26624, while a font sized 10 ignores the
    // base and gives 10 * 1.5 * 1024 = 15360. Results below one point, and not-a-number, become
    // 1024; huge ones stop at 2147483647. A scale of 1.00048828125 lands on 1024.5 and rounds up
    // to 1025. Colour channels are clamped and then truncated, not rounded: 0.999 * 255 = 254.7
    // gives fe.
    return {
        {"no runs", "a<b & 'c' \"d\"\n>", {}, 13, "a&lt;b &amp; &#39;c&#39; &quot;d&quot;\n&gt;"},
        {"bold coloured tail", "abcdwxyz",
         {run(4, 8, [](TextRun& r) { r.weight = 6; r.foreground = accent_blue; })}, 13,
         "abcd<span foreground=\"#0066cc\"><b>wxyz</b></span>"},
        {"italic only", "ab", {run(0, 1, [](TextRun& r) { r.italic = true; })}, 13, "<i>a</i>b"},
        {"monospace only", "ab", {run(1, 2, [](TextRun& r) { r.monospace = true; })}, 13,
         "a<span font_family=\"monospace\">b</span>"},
        {"medium is not bold", "ab", {run(0, 2, [](TextRun& r) { r.weight = 4; })}, 13, "ab"},
        {"semibold is bold", "ab", {run(0, 2, [](TextRun& r) { r.weight = 5; })}, 13, "<b>ab</b>"},
        {"plain underline", "ab", {run(0, 2, [](TextRun& r) { r.underline = TextLine{}; })}, 13, "<u>ab</u>"},
        {"double underline", "ab", {run(0, 2, [](TextRun& r) { r.underline = TextLine{}; r.underline_style = 1; })}, 13,
         "<span underline=\"double\">ab</span>"},
        {"error underline", "ab", {run(0, 2, [](TextRun& r) { r.underline = TextLine{}; r.underline_style = 3; })}, 13,
         "<span underline=\"error\">ab</span>"},
        {"coloured underline", "ab", {run(0, 2, [](TextRun& r) { r.underline = TextLine{red}; })}, 13,
         "<span underline=\"single\" underline_color=\"#ff0000\">ab</span>"},
        {"plain strikethrough", "ab", {run(0, 2, [](TextRun& r) { r.strikethrough = TextLine{}; })}, 13, "<s>ab</s>"},
        {"styled strikethrough", "ab", {run(0, 2, [](TextRun& r) { r.strikethrough = TextLine{}; r.strikethrough_style = 1; })},
         13, "<span strikethrough=\"true\">ab</span>"},
        {"coloured strikethrough", "ab", {run(0, 2, [](TextRun& r) { r.strikethrough = TextLine{red}; })}, 13,
         "<span strikethrough=\"true\" strikethrough_color=\"#ff0000\">ab</span>"},
        {"size raised to one point", "ab", {run(0, 2, [](TextRun& r) { r.size_scale = 0.5; })}, 1.0,
         "<span size=\"1024\">ab</span>"},
        {"named style scales the base size", "ab", {run(0, 2, [](TextRun& r) { r.size_scale = 2; })}, 13,
         "<span size=\"26624\">ab</span>"},
        {"explicit size scales itself", "ab",
         {run(0, 2, [](TextRun& r) { r.font = kuv::TextFont::sized(10); r.size_scale = 1.5; })}, 13,
         "<span size=\"15360\">ab</span>"},
        {"size rounds half away from zero", "ab",
         {run(0, 2, [](TextRun& r) { r.font = kuv::TextFont::sized(1); r.size_scale = 1.00048828125; })}, 13,
         "<span size=\"1025\">ab</span>"},
        {"huge size stays readable", "ab", {run(0, 2, [](TextRun& r) { r.size_scale = 1e300; })}, 13,
         "<span size=\"2147483647\">ab</span>"},
        {"not-a-number size", "ab", {run(0, 2, [](TextRun& r) { r.size_scale = std::nan(""); })}, 13,
         "<span size=\"1024\">ab</span>"},
        {"all features", "12", {run(0, 2, [](TextRun& r) { r.tabular_figures = r.small_caps = r.oldstyle_figures = true; })},
         13, "<span font_features=\"tnum 1, smcp 1, onum 1\">12</span>"},
        {"channels clamped and truncated", "ab",
         {run(0, 2, [](TextRun& r) { r.background = Color::literal({2.0, -1.0, 0.999, 1}); })}, 13,
         "<span background=\"#ff00fe\">ab</span>"},
        {"attributes in their fixed order", "ab",
         {run(0, 2, [](TextRun& r) {
             // Sets attributes of nearly every kind at once to fix their order inside the single
             // span. Weight and italic still become short elements, nested within it.
             r.foreground = red;
             r.background = accent_blue;
             r.monospace = true;
             r.size_scale = 2;
             r.small_caps = true;
             // A colour moves the underline out of the short u element into the span, where the
             // style has to be spelled out as single.
             r.underline = TextLine{red};
             r.strikethrough = TextLine{accent_blue};
             r.weight = 8;
             r.italic = true;
         })},
         10,
         "<span foreground=\"#ff0000\" background=\"#0066cc\" font_family=\"monospace\" size=\"20480\" "
         "font_features=\"smcp 1\" underline=\"single\" underline_color=\"#ff0000\" strikethrough=\"true\" "
         "strikethrough_color=\"#0066cc\"><b><i>ab</i></b></span>"},
        {"short elements nest in order", "ab",
         {run(0, 2, [](TextRun& r) {
             // None of these four needs a span, so only short elements appear, opened as b, i, u,
             // s and closed in reverse.
             r.weight = 6;
             r.italic = true;
             r.underline = TextLine{};
             r.strikethrough = TextLine{};
         })},
         13, "<b><i><u><s>ab</s></u></i></b>"},
        {"gaps between runs", "a<b>c",
         {run(1, 2, [](TextRun& r) { r.italic = true; }), run(3, 4, [](TextRun& r) { r.italic = true; })}, 13,
         "a<i>&lt;</i>b<i>&gt;</i>c"},
        {"runs that do not fit are skipped", "h\xC3\xA9llo",
         {run(2, 1), run(1, 2, [](TextRun& r) { r.italic = true; }), run(3, 9), run(5, 6, [](TextRun& r) { r.italic = true; })},
         13, "h\xC3\xA9ll<i>o</i>"},
    };
}

TEST(TextRunsMarkup, WritesTheRunAttributes) {
    for (const auto& c : markup_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextRuns::to_markup(c.text, c.runs, c.base_size), c.markup);
    }
}

TEST(TextRunsMarkup, PangoReadsEveryOutputBackToTheText) {
    for (const auto& c : markup_cases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto parsed = parse_pango_markup(TextRuns::to_markup(c.text, c.runs, c.base_size), &error);
        // Has to stop the test on failure, since the next line reads through the result.
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(parsed->text, c.text);
    }
}

// The link is the outermost element, around the span and the short elements, and ends with its
// run, so the exclamation mark stays outside. Ampersands and double quotes in the target are
// escaped, as a bare quote would end the attribute early.
TEST(TextRunsMarkup, LinksWrapTheRunAndEscapeTheTarget) {
    const std::vector<TextRun> runs{run(0, 4, [](TextRun& r) {
        r.link = "https://example.org/?a=1&b=\"2\"";
        r.weight = 6;
        r.foreground = red;
    })};
    EXPECT_EQ(TextRuns::to_markup("docs!", runs, 13),
              "<a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\"><span foreground=\"#ff0000\"><b>docs</b></span></a>!");
}

TEST(TextRunsMarkup, PaletteColoursResolveAgainstTheThreadPalette) {
    // The installed palette belongs to the thread, so a thread of its own keeps the change away
    // from the other tests.
    kuv::testing::on_fresh_thread([] {
        kuv::ThemePalette palette = kuv::ThemePalette::for_appearance(false);
        // Replaces one entry of a complete palette. The channels are exact multiples of 1/255: 0.2
        // is 51 (33), 0.4 is 102 (66) and 0.6 is 153 (99), giving #336699.
        palette.colors[static_cast<std::size_t>(kuv::PaletteRole::AccentText)] = Rgba{0.2, 0.4, 0.6, 1};
        // Must run before the markup is written, or the role would resolve to the palette the
        // thread had before.
        kuv::ThemePalette::install(palette);
        const std::vector<TextRun> runs{run(0, 1, [](TextRun& r) { r.foreground = Color::role(kuv::PaletteRole::AccentText); })};
        EXPECT_EQ(TextRuns::to_markup("x", runs, 13), "<span foreground=\"#336699\">x</span>");
    });
}

// Bold, italic, links and plain lines have elements of their own and need no span. A line needs
// one as soon as it has a colour or a style other than the default, but a strikethrough style
// without a strikethrough counts for nothing.
TEST(TextRunNeedsSpan, OnlyForAttributesWithoutAShortElement) {
    const std::pair<TextRun, bool> cases[] = {
        {run(0, 1), false},
        {run(0, 1, [](TextRun& r) { r.weight = 8; r.italic = true; r.link = "x"; }), false},
        {run(0, 1, [](TextRun& r) { r.underline = TextLine{}; r.strikethrough = TextLine{}; }), false},
        {run(0, 1, [](TextRun& r) { r.foreground = red; }), true},
        {run(0, 1, [](TextRun& r) { r.background = red; }), true},
        {run(0, 1, [](TextRun& r) { r.size_scale = 0.99; }), true},
        {run(0, 1, [](TextRun& r) { r.oldstyle_figures = true; }), true},
        {run(0, 1, [](TextRun& r) { r.underline = TextLine{}; r.underline_style = 2; }), true},
        {run(0, 1, [](TextRun& r) { r.strikethrough = TextLine{red}; }), true},
        {run(0, 1, [](TextRun& r) { r.strikethrough_style = 1; }), false},
        {run(0, 1, [](TextRun& r) { r.monospace = true; }), true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no names, so the zero-based row index identifies a failure.
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].first.needs_span(), cases[i].second);
    }
}

// Texts made of markup characters, multi-byte characters and line breaks.
std::string random_text(std::mt19937& random) {
    // Each piece holds whole characters of one to four bytes, so any concatenation is valid UTF-8.
    // The piece that already looks like an entity is ordinary text, and its ampersand must be
    // escaped again.
    static const char* pieces[] = {"a", "Z", " ", "\n", "\t", "<", ">", "&", "'", "\"", "&amp;",
                                   "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "]]>", "<!--"};
    std::string text;
    // Counts pieces, not bytes; zero gives the empty text.
    const int length = std::uniform_int_distribution<int>(0, 24)(random);
    for (int i = 0; i < length; ++i) text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    return text;
}

// The end of the text is tested too, so a run can reach it. A lone two-byte character gives 0 and
// 2, and the empty text gives just 0, which leaves callers something to pick from.
std::vector<std::uint64_t> boundaries(const std::string& text) {
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t i = 0; i <= text.size(); ++i) {
        if (kuv::utf8::is_char_boundary(text, i)) offsets.push_back(i);
    }
    return offsets;
}

std::optional<Color> random_color(std::mt19937& random) {
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
    case 0: return std::nullopt;
    // Reaches beyond 0 to 1 on both sides, so that clamping is exercised as well.
    case 1: return Color::literal({std::uniform_real_distribution<double>(-0.5, 1.5)(random), 0.5, 0.25, 1});
    case 2: return Color::adaptive({0, 0, 0, 1}, {1, 1, 1, 1});
    default: return Color::role(static_cast<kuv::PaletteRole>(std::uniform_int_distribution<int>(0, 15)(random)), 0.5);
    }
}

TEST(TextRunsMarkup, RandomValidRunsAlwaysGiveMarkupThatPangoReadsWithTheirStyles) {
    // The fixed seed makes a failure repeatable with the same standard library. Adding or
    // reordering draws below changes every later round.
    std::mt19937 random(20240307);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random_text(random);
        const auto offsets = boundaries(text);
        std::vector<std::uint64_t> cuts;
        for (int i = std::uniform_int_distribution<int>(0, 8)(random); i > 0; --i)
            cuts.push_back(offsets[std::uniform_int_distribution<std::size_t>(0, offsets.size() - 1)(random)]);
        // Sorting lets neighbouring cuts pair up into ascending runs that do not overlap. Cuts 0,
        // 3, 3, 5 give 0..3 and 3..5; equal cuts within a pair give an empty run, which is valid
        // too.
        std::sort(cuts.begin(), cuts.end());
        std::vector<TextRun> runs;
        // An odd cut at the end is left unused: five cuts make two runs, and fewer than two make
        // none.
        for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
            TextRun r = run(cuts[i], cuts[i + 1]);
            auto coin = [&] { return std::uniform_int_distribution<int>(0, 1)(random) == 1; };
            r.weight = coin() ? static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 8)(random)) : kuv::weight_step_unset;
            r.italic = coin();
            r.monospace = coin();
            r.tabular_figures = coin();
            r.small_caps = coin();
            // Zero and negative scales are included, and they too must end in a size that Pango
            // accepts.
            r.size_scale = coin() ? 1.0 : std::uniform_real_distribution<double>(-2, 4)(random);
            r.foreground = random_color(random);
            r.background = random_color(random);
            if (coin()) r.underline = TextLine{random_color(random)};
            // Set whether or not there is an underline, so a style without its line also occurs.
            r.underline_style = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 3)(random));
            if (coin()) r.strikethrough = TextLine{random_color(random)};
            r.strikethrough_style = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 1)(random));
            runs.push_back(r);
        }
        // Guards the generator: a failure here means the runs were built wrongly, not that the
        // markup is at fault.
        ASSERT_EQ(TextRuns::validate(text, runs), std::nullopt);
        const std::string markup = TextRuns::to_markup(text, runs, 13);
        SCOPED_TRACE(markup);
        std::string error;
        const auto parsed = parse_pango_markup(markup, &error);
        ASSERT_TRUE(parsed) << error;
        // The flags below are indexed by byte of the text, so comparing them makes sense only once
        // the texts agree.
        ASSERT_EQ(parsed->text, text);
        std::vector<bool> bold(text.size()), italic(text.size());
        for (const auto& r : runs) {
            for (auto i = r.start; i < r.end; ++i) {
                // Steps from 5 upwards count as bold, matching the semibold row of the table. The
                // unset step is excluded explicitly, so the threshold does not depend on its
                // number.
                bold[i] = bold[i] || (r.weight != kuv::weight_step_unset && r.weight >= 5);
                italic[i] = italic[i] || r.italic;
            }
        }
        EXPECT_EQ(parsed->bold, bold);
        EXPECT_EQ(parsed->italic, italic);
    }
}

// GLib writes the apostrophe as "&apos;"; ours is the numeric "&#39;", which
// every markup reader takes as well. Otherwise the two must agree exactly.
std::string glib_escape_with_numeric_apostrophe(std::string_view text) {
    std::string escaped = glib_escape(text);
    // Searching on from the replaced position ends, because the replacement does not contain the
    // pattern. An entity typed in the source text is not touched: its ampersand was escaped first,
    // so the pattern does not occur there.
    for (auto at = escaped.find("&apos;"); at != std::string::npos; at = escaped.find("&apos;", at))
        escaped.replace(at, 6, "&#39;");
    return escaped;
}

TEST(EscapeMarkup, MatchesGlibOnText) {
    std::mt19937 random(7);
    std::vector<std::string> texts{"", "plain", "<a href=\"x\">&amp;</a>", "it's", "\xF0\x9F\x98\x80 & \xC3\xA9", "line\nbreak\r\n"};
    for (int i = 0; i < 500; ++i) texts.push_back(random_text(random));
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // Starts with content to show that escape_markup appends to the string and does not
        // overwrite it.
        std::string out = "kept:";
        kuv::escape_markup(out, text);
        EXPECT_EQ(out, "kept:" + glib_escape_with_numeric_apostrophe(text));
    }
}

// These inputs stay out of the GLib comparison: GLib writes such control characters as numeric
// references, and it expects valid UTF-8.
TEST(EscapeMarkup, ControlCharactersPassAndBrokenBytesBecomeReplacementCharacters) {
    // The first literal is split because a hex escape would otherwise swallow the letter b. A
    // stray FF and a lead byte with nothing after it each become one replacement character, and
    // the markup character after the stray byte is still escaped.
    const std::pair<std::string, std::string> cases[] = {
        {"a\x01" "b\x1b", "a\x01" "b\x1b"},
        {"a\xFF<", "a\xEF\xBF\xBD&lt;"},
        {"\xC3", "\xEF\xBF\xBD"},
    };
    for (const auto& [text, escaped] : cases) {
        std::string out;
        kuv::escape_markup(out, text);
        EXPECT_EQ(out, escaped);
        // Pango takes only valid UTF-8, so this holds only because the broken bytes were replaced.
        EXPECT_TRUE(parse_pango_markup(out));
    }
}

} // namespace
