// The contract against GTK itself: GDK's key names and characters, and the
// label widget's reading of link markup, which Pango alone does not accept.
#include <kuv/spec/key.hpp>
#include <kuv/spec/text_run.hpp>

#include <kuv/base/utf8.hpp>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <random>

namespace {

using kuv::Key;
using Kind = Key::Kind;

std::string gdk_name(guint keyval) {
    const char* name = gdk_keyval_name(keyval);
    // GDK returns null for a key value without a name, and a std::string must not be built from
    // null.
    return name ? name : "";
}

TEST(GdkKeyNames, ParseToTheSameKeyWhereTheNamesAgree) {
    std::vector<std::pair<guint, std::optional<Key>>> cases{
        {GDK_KEY_Home, Key::named(Kind::Home)},     {GDK_KEY_End, Key::named(Kind::End)},
        {GDK_KEY_Insert, Key::named(Kind::Insert)}, {GDK_KEY_Delete, Key::named(Kind::Delete)},
        {GDK_KEY_Tab, Key::named(Kind::Tab)},       {GDK_KEY_Escape, Key::named(Kind::Escape)},
        {GDK_KEY_a, Key::character(U'a')},          {GDK_KEY_Z, Key::character(U'Z')},
        {GDK_KEY_7, Key::character(U'7')},          {GDK_KEY_F13, std::nullopt},
        {GDK_KEY_F35, std::nullopt},
        // GDK spells these its own way; the input code names them for us.
        {GDK_KEY_BackSpace, std::nullopt},          {GDK_KEY_Page_Up, std::nullopt},
        {GDK_KEY_Page_Down, std::nullopt},          {GDK_KEY_Left, std::nullopt},
        {GDK_KEY_Return, std::nullopt},             {GDK_KEY_space, std::nullopt},
        {GDK_KEY_KP_Enter, std::nullopt},           {GDK_KEY_eacute, std::nullopt},
    };
    // The function key values are consecutive, so n = 5 gives GDK_KEY_F5. Parsing stops at 12, as
    // the F13 case above shows.
    for (guint n = 1; n <= 12; ++n) cases.emplace_back(GDK_KEY_F1 + n - 1, Key::function(static_cast<std::uint8_t>(n)));
    for (const auto& [keyval, key] : cases) {
        const std::string name = gdk_name(keyval);
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(Key::parse(name), key);
    }
}

TEST(GdkKeyNames, EveryCharacterAKeyTypesIsAKey) {
    int characters = 0;
    for (guint keyval = 0x20; keyval < 0x2000; ++keyval) {
        const gunichar character = gdk_keyval_to_unicode(keyval);
        // Many values in this range are unassigned or type no printable character. The count below
        // makes sure that skipping them has not emptied the test.
        if (character == 0 || !g_unichar_isprint(character)) continue;
        std::string text;
        kuv::utf8::append(text, character);
        ASSERT_EQ(Key::parse(text), Key::character(character)) << gdk_name(keyval);
        ++characters;
    }
    EXPECT_GT(characters, 500);
}

class GtkLabelMarkup : public ::testing::Test {
protected:
    // gtk_init_check reports a missing display as false, where gtk_init would end the program.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()); }

    // The plain text the label shows for the markup, or none when it refused it.
    static std::optional<std::string> shown_text(const std::string& markup) {
        GtkWidget* label = gtk_label_new(nullptr);
        // A new widget has a floating reference; sinking it makes this function the owner, so the
        // unref at the end frees the label.
        g_object_ref_sink(label);
        const char* sentinel = "\x01not set";
        // A label keeps its old text when it cannot parse the markup. Finding this marker
        // afterwards therefore means refusal, which an empty label could not tell from empty text.
        gtk_label_set_text(GTK_LABEL(label), sentinel);
        gtk_label_set_markup(GTK_LABEL(label), markup.c_str());
        // Copied at once, because the returned characters belong to the label and go away with it.
        std::optional<std::string> text = std::string(gtk_label_get_text(GTK_LABEL(label)));
        if (*text == sentinel) text.reset();
        g_object_unref(label);
        return text;
    }
};

// Start and end are byte offsets into the UTF-8 text, with the end excluded.
kuv::TextRun link_run(std::uint64_t start, std::uint64_t end, std::string target) {
    kuv::TextRun run;
    run.start = start;
    run.end = end;
    run.link = std::move(target);
    run.foreground = kuv::Color::role(kuv::PaletteRole::AccentText);
    run.underline = kuv::TextLine{};
    return run;
}

TEST_F(GtkLabelMarkup, ReadsLinkRunsBackToTheText) {
    const std::string text = "Read <the> docs & \"notes\" at \xC3\xA9t\xC3\xA9";
    // The runs cover characters that markup must escape, in the text as well as in the link
    // targets: bytes 5 to 10 are "<the>" and 16 to 17 the ampersand. The last run is five bytes
    // long for three letters, since each accented one takes two.
    const std::vector<std::vector<kuv::TextRun>> cases{
        {link_run(0, 4, "https://example.org/a?b=1&c=2")},
        {link_run(5, 10, "mailto:someone@example.org"), link_run(16, 17, "#list/7")},
        {link_run(18, 25, "https://example.org/\"quoted\"/<angle>/'single'")},
        {link_run(29, text.size(), "https://example.org/\xC3\xA9")},
    };
    for (const auto& runs : cases) {
        ASSERT_EQ(kuv::TextRuns::validate(text, runs), std::nullopt);
        const std::string markup = kuv::TextRuns::to_markup(text, runs, 13);
        SCOPED_TRACE(markup);
        EXPECT_EQ(shown_text(markup), text);
    }
}

TEST_F(GtkLabelMarkup, RandomLinkRunsAreAlwaysRead) {
    // The fixed seed repeats the same sequence on every run, so a failing round can be reproduced
    // with the same standard library.
    std::mt19937 random(42);
    const char* pieces[] = {"a", " ", "<", ">", "&", "'", "\"", "\xC3\xA9", "\n", "[x](y)"};
    const char* targets[] = {"https://example.org/?q=a&b", "#route/1", "mailto:a@b.c", "<>\"'&"};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (int i = std::uniform_int_distribution<int>(1, 16)(random); i > 0; --i)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
        std::vector<std::uint64_t> cuts;
        for (std::uint64_t i = 0; i <= text.size(); ++i) {
            // Keeps about one character boundary in four, including the end of the text. Cutting
            // inside a two-byte letter would leave broken UTF-8 in the markup.
            if (kuv::utf8::is_char_boundary(text, i) && std::uniform_int_distribution<int>(0, 3)(random) == 0) cuts.push_back(i);
        }
        std::vector<kuv::TextRun> runs;
        // Takes the cuts in pairs, so runs are ascending, never empty and never overlap. Cuts at
        // 0, 3 and 5 give one run from 0 to 3, and the last cut goes unused.
        for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
            // The upper bound of 3 must follow the number of targets by hand, unlike the one for
            // pieces.
            auto run = link_run(cuts[i], cuts[i + 1], targets[std::uniform_int_distribution<std::size_t>(0, 3)(random)]);
            run.weight = 6;
            runs.push_back(run);
        }
        const std::string markup = kuv::TextRuns::to_markup(text, runs, 13);
        SCOPED_TRACE(markup);
        ASSERT_EQ(shown_text(markup), text);
    }
}

} // namespace
