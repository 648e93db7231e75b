/*
 * Checks that a text request resolves afresh on each call, so the same object follows changes of
 * locale and of argument signals. The cases run through on_fresh_thread because localizer state,
 * such as the active locale and registered catalogs, belongs to a thread and would otherwise carry
 * over.
 */
#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/localization-ui/strings.hpp>

#include <kuv/localization/localizer.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>


namespace kuv::localization {
namespace {

constexpr CatalogEntry app_english[] = {{"en", "due = Due { $date }\ncount = { $n } left\n"}};
constexpr CatalogEntry piece_entries[] = {{"en", "about = About Corvane\n"}, {"fr", "about = À propos de Corvane\n"}};
constexpr PieceCatalog corvane{"kuv_piece_corvane", "en", piece_entries};

using kuv::testing::on_fresh_thread;

class LocalizedTextTest : public ::testing::Test {
protected:
    // A localizer takes its first locale from KUV_LOCALE, and the English expectations need the
    // "en" default.
    kuv::testing::ScopedEnv env{{"KUV_LOCALE", std::nullopt}};
};

TEST_F(LocalizedTextTest, FollowsTheLocaleInsideAnEffect) {
    on_fresh_thread([] {
        install_app_catalogs("en", app_english);
        auto done = kuv::res::str::kuv_settings_done();
        EXPECT_EQ(done.id(), "kuv_settings_done");
        std::string shown;
        int runs = 0;
        create_effect([&] {
            shown = done.resolve();
            ++runs;
        });
        EXPECT_EQ(shown, "Done");
        set_locale("ja");
        drain_effects();
        EXPECT_EQ(shown, "完了");
        // One run on creation and one for the change to "ja".
        EXPECT_EQ(runs, 2);
    });
}

TEST_F(LocalizedTextTest, ArgumentsAndSignals) {
    on_fresh_thread([] {
        install_app_catalogs("en", app_english);
        Signal<double> left(3);
        // The request holds the signal itself, so setting it to 2 later changes the text without a
        // new request.
        auto text = LocalizedText("count").arg("n", left).arg("unused", std::string("x"));
        EXPECT_EQ(text.resolve(), "\u20683\u2069 left");
        EXPECT_EQ(text.resolve(), "\u20683\u2069 left");
        left.set(2);
        EXPECT_EQ(text.resolve(), "\u20682\u2069 left");
        // The integer overload turns 1234 into a double, which is why it comes out grouped as a
        // number.
        EXPECT_EQ(LocalizedText("count").arg("n", std::size_t{1234}).resolve(), "\u20681,234\u2069 left");
        EXPECT_EQ(LocalizedText("due").resolve(), "Due \u2068{$date}\u2069");
        EXPECT_EQ(LocalizedText("due").arg("date", std::string("a")).arg("date", std::string("b")).resolve(),
                  "Due \u2068b\u2069");
        // "de" has no application bundle and "en-XA" is a pseudo-locale, yet the marker stays the
        // same, without pseudo-localisation.
        for (const char* locale : {"en", "de", "en-XA"}) {
            set_locale(locale);
            EXPECT_EQ(LocalizedText("gone").resolve(), "\u27E8gone\u27E9");
        }
    });
}

TEST_F(LocalizedTextTest, PieceCatalogRequests) {
    on_fresh_thread([] {
        auto about = LocalizedText::in_catalog(corvane, "about");
        EXPECT_EQ(Localizer::registered_catalog_count(), 1u);
        EXPECT_EQ(about.resolve(), "About Corvane");
        // Works on a plain id only because in_catalog above has already registered the catalog on
        // this thread.
        EXPECT_EQ(LocalizedText("kuv_piece_corvane::about").resolve(), "About Corvane");
        // The catalog has no "fr-CA" entry, so the lookup falls to the language "fr".
        set_locale("fr-CA");
        EXPECT_EQ(about.resolve(), "À propos de Corvane");
        EXPECT_EQ(LocalizedText::in_catalog(corvane, "missing").resolve(), "\u27E8kuv_piece_corvane::missing\u27E9");
    });
}

} // namespace
} // namespace kuv::localization
