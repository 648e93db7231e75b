/*
 * Checks which catalog answers for a message id in a given locale and how the text comes out. The
 * tests start from three sources: the framework's own catalog, the application's English table,
 * and a small piece catalog that is looked up apart from both. Installed and registered catalogs
 * are per-thread state, so the LookupTest cases run on fresh threads, while the Catalogs tests
 * build their bundles directly and need none. The last test holds the framework's languages to the
 * same ids and variables.
 */
#include <kuv/localization/keys.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/localization/pseudo.hpp>


#include <kuv/base/log.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <set>

namespace kuv::localization {
namespace {

using kuv::testing::on_fresh_thread;

// kuv_ok is also a framework id, which lets the tests see the application's text win; kuv_cancel
// is left out so that it has to come from the framework.
constexpr CatalogEntry app_english[] = {
    {"en",
     "kuv_ok = Okay\n"
     "items = { $count ->\n  [one] One item\n *[other] { $count } items\n}\n"
     "greet = Hello { $name }\n"},
};

constexpr CatalogEntry piece_entries[] = {
    {"en", "title = Corvane\n"},
    {"zh-CN", "title = 简体\n"},
    {"zh-TW", "title = 繁體\n"},
};
constexpr PieceCatalog piece{"kuv_piece_test", "en", piece_entries};

class LookupTest : public ::testing::Test {
protected:
    // Unset for the length of each test, so the locale of the machine running it cannot change the
    // results.
    kuv::testing::ScopedEnv env{{"KUV_LOCALE", std::nullopt}};
};

TEST_F(LookupTest, FallsBackInOrder) {
    on_fresh_thread([] {
        install_app_catalogs("en", app_english);
        struct Case { const char* id; const char* locale; std::string text; };
        // A regional tag falls back to its language, de-AT to German, and the Unicode extension is
        // ignored for Japanese. An id that nothing defines comes back between angle marks, also in
        // the pseudo-locale, where found texts get accented vowels and a suffix. The piece's title
        // is not found by its qualified name because this thread has not used that catalog yet.
        const Case cases[] = {
            {"kuv_cancel", "de-AT", "Abbrechen"},
            {"kuv_cancel", "fr", "Annuler"},
            {"kuv_ok", "fr", "Okay"},  // the application's English beats the framework's French
            {"kuv_cancel", "xx", "Cancel"},
            {"kuv_ok", "zh-SG", "Okay"},
            {"kuv_save", "zh-SG", "存储"},
            {"kuv_save", "ja-JP-u-ca-japanese", "保存"},
            {"kuv_ok.attr", "en", "\u27E8kuv_ok.attr\u27E9"},
            {"nowhere", "de", "\u27E8nowhere\u27E9"},
            {"kuv_cancel", "en-XA", "C\u00E1nc\u00E9l" + std::string(pseudo_suffix)},
            {"nowhere", "en-XA", "\u27E8nowhere\u27E9"},
            {"kuv_piece_test::title", "en", "\u27E8kuv_piece_test::title\u27E9"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.id) + " in " + c.locale);
            EXPECT_EQ(format_message(c.id, c.locale, {}), c.text);
        }
    });
}

TEST_F(LookupTest, PieceCatalogsStandAlone) {
    on_fresh_thread([] {
        struct Case { const char* key; const char* locale; std::string text; };
        // zh-SG finds the zh-CN text and zh-Hant the zh-TW text, but zh-Hant-HK goes to the
        // piece's English. A framework id such as kuv_ok is not searched for outside the piece,
        // and the marker then carries the catalog name.
        const Case cases[] = {
            {"title", "zh-SG", "简体"},
            {"title", "zh-Hant", "繁體"},
            {"title", "zh-Hant-HK", "Corvane"},
            {"title", "de", "Corvane"},
            {"title", "en-XA", "C\u00F3rv\u00E1n\u00E9" + std::string(pseudo_suffix)},
            {"kuv_ok", "en", "\u27E8kuv_piece_test::kuv_ok\u27E9"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.key) + " in " + c.locale);
            EXPECT_EQ(format_in_catalog(piece, c.locale, c.key, {}), c.text);
        }
        // The qualified name works now because the loop above has already formatted through the
        // piece on this thread.
        EXPECT_EQ(format_message("kuv_piece_test::title", "zh-CN", {}), "简体");
        EXPECT_EQ(format_message("other_catalog::title", "en", {}), "\u27E8other_catalog::title\u27E9");
    });
}

TEST_F(LookupTest, ArgumentsAndTheirFallbackLocale) {
    on_fresh_thread([] {
        install_app_catalogs("en", app_english);
        // These Unicode marks isolate an argument, so that its writing direction cannot reorder
        // the text around it.
        const std::string fsi = "\u2068", pdi = "\u2069";
        std::vector<MessageArg> count{{"count", 1234.0}};
        // Found through the English fallback: English plural and grouping.
        EXPECT_EQ(format_message("items", "de", count), fsi + "1,234" + pdi + " items");
        std::vector<MessageArg> one{{"count", 1.0}};
        EXPECT_EQ(format_message("items", "de", one), "One item");
        // When a name is given twice, the last value wins.
        std::vector<MessageArg> twice{{"name", std::string("A")}, {"name", std::string("B")}};
        EXPECT_EQ(format_message("greet", "en", twice), "Hello " + fsi + "B" + pdi);
        // A missing argument leaves its reference visible inside the marks and does not drop the
        // message.
        EXPECT_EQ(format_message("greet", "en", {}), "Hello " + fsi + "{$name}" + pdi);
        std::vector<MessageArg> app{{"app", std::string("Ostrel")}};
        EXPECT_EQ(format_message("kuv_about_app", "en", app), "About " + fsi + "Ostrel" + pdi);
        EXPECT_EQ(format_message("kuv_quit_app", "ar", app), "إنهاء " + fsi + "Ostrel" + pdi);
        // The pseudo-locale accents the argument too, turning Ada into Ádá, and puts its suffix
        // after the closing mark.
        EXPECT_EQ(format_message("kuv_about_app", "en-XA", std::vector<MessageArg>{{"app", std::string("Ada")}}),
                  "\u00C1b\u00F3\u00FAt " + fsi + "\u00C1d\u00E1" + pdi + std::string(pseudo_suffix));
    });
}

TEST_F(LookupTest, TextsFollowTheLocaleAndArgumentSignals) {
    on_fresh_thread([] {
        Signal<std::int64_t> count(1);
        std::string shown;
        std::string number;
        create_effect([&] {
            // The signal itself is passed as the argument, so formatting reads it inside the
            // effect and a later count.set runs the effect again.
            std::vector<MessageArg> args{{"count", count}};
            shown = format_message("kuv_cancel", locale_signal().get(), {}) + "|" +
                    format_with_args(locale_signal().get(), "items", args);
            number = format_number(0, 1234.5);
        });
        // The effect has already run without any "items" message, so the installation has to wake
        // it for "One item" to appear.
        install_app_catalogs("en", app_english);
        drain_effects();
        EXPECT_EQ(shown, "Cancel|One item");
        // 1234.5 is a tie and rounds to the even 1234. The call names no locale, so it follows the
        // active one, and German later groups with a point.
        EXPECT_EQ(number, "1,234");
        set_locale("de");
        count.set(2);
        drain_effects();
        // The framework supplies German for the first half, while the application has only
        // English, so the items text stays English.
        EXPECT_EQ(shown, "Abbrechen|\u20682\u2069 items");
        EXPECT_EQ(number, "1.234");
        EXPECT_EQ(localize("kuv_settings_done"), "Fertig");
    });
}

TEST_F(LookupTest, RegistersEachCatalogIdentityOnce) {
    on_fresh_thread([] {
        // Same name and same entries as piece, but a separate object: identity goes by the object,
        // so it raises the count to 2.
        static constexpr PieceCatalog twin{"kuv_piece_test", "en", piece_entries};
        Localizer::init();
        Localizer::register_catalog(piece);
        Localizer::register_catalog(piece);
        EXPECT_EQ(Localizer::registered_catalog_count(), 1u);
        Localizer::register_catalog(twin);
        EXPECT_EQ(Localizer::registered_catalog_count(), 2u);
    });
}

TEST(Catalogs, BrokenEntriesAndOddTags) {
    // The capture has to exist before build_bundles, which logs the syntax errors as it parses.
    kuv::log::Capture capture;
    constexpr CatalogEntry table[] = {
        {"en", "first = one\n"},
        {"en", "broken = { $x\nkept = { $n ->\n [one] one\n *[other] other\n}\n"},
        {"not a tag!", "n = { $n ->\n [one] one\n *[other] other\n} { $n }\n"},
    };
    auto bundles = build_bundles(table);
    EXPECT_EQ(capture.messages("kuv_localization"),
              std::vector<std::string>{"kuv-localization: en: 1 syntax error(s)"});
    fluent::Args one{{"n", fluent::Number{1, {}}}};
    // A second entry for a tag replaces the first one and does not merge with it, so "first" is
    // gone. The broken message costs only itself, and "kept" still answers.
    EXPECT_EQ(find_message(bundles, "en", "first", {}), std::nullopt);
    // A tag that is no valid locale still gets a working bundle, and the check after this one
    // shows it with English number format.
    EXPECT_EQ(find_message(bundles, "en", "kept", one), "one");
    EXPECT_EQ(find_message(bundles, "not a tag!", "n", {{"n", fluent::Number{1234.5, {}}}}),
              "\u2068other\u2069 \u20681,234.5\u2069");
}

// Every language of the framework catalog parses cleanly and defines every
// English id with the same variables.
TEST(Catalogs, FrameworkLanguagesAreComplete) {
    kuv::log::Capture capture;
    auto bundles = build_bundles(framework_catalog());
    EXPECT_TRUE(capture.messages("kuv_localization").empty());
    ASSERT_EQ(bundles.size(), 7u);
    // Collects the names of top-level placeables only, without entering select variants. A set
    // ignores order and repetition, since a translation may place its variables differently.
    auto variables = [](const fluent::Message& message) {
        std::set<std::string> names;
        for (const auto& element : message.value->elements)
            if (element.placeable) names.insert(element.placeable->name);
        return names;
    };
    const auto& english = bundles.at("en");
    // The first catalog entry has to be English, as its ids are the list the other languages are
    // held to.
    auto english_ids = fluent::parse(framework_catalog()[0].source).first.messages;
    // Adding or removing a framework message means changing this count and the one below in step
    // with the catalogs.
    ASSERT_EQ(english_ids.size(), 64u);
    for (const auto& [tag, bundle] : bundles) {
        for (const auto& english_message : english_ids) {
            SCOPED_TRACE(tag + " " + english_message.id);
            const auto* message = bundle.message(english_message.id);
            ASSERT_TRUE(message && message->value);
            EXPECT_EQ(variables(*message), variables(*english.message(english_message.id)));
        }
    }
    // The loop above finds missing ids; this count catches surplus or repeated ones, since the
    // parser keeps duplicates.
    for (const auto& entry : framework_catalog())
        EXPECT_EQ(fluent::parse(entry.source).first.messages.size(), 64u) << entry.tag;
    EXPECT_EQ(key::kuv_settings_done, "kuv_settings_done");
}

} // namespace
} // namespace kuv::localization
