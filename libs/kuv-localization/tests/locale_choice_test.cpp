/*
 * Checks how the active locale is chosen from KUV_LOCALE, the requested list, the application's
 * catalogs and the default, and how later changes reach effects. The localizer keeps its state per
 * thread, so the scenarios that touch it run on a fresh thread, with the environment variable set
 * before that thread starts. active_locale reads the resulting signal without subscribing to it.
 */
#include <kuv/localization/localizer.hpp>


#include <kuv/reactive/effect.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

namespace kuv::localization {
namespace {

using kuv::testing::on_fresh_thread;

std::string active_locale() { return locale_signal().get_untracked(); }

TEST(LocaleChoice, InitialLocaleComesFromKuvLocale) {
    struct Case { std::optional<std::string> kuv_locale; std::string initial; };
    // Underscores become hyphens, and a value that is not valid UTF-8 counts as unset.
    const Case cases[] = {{"pt_BR", "pt-BR"}, {std::nullopt, "en"}, {"", ""}, {"\xff", "en"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kuv_locale.value_or("(unset)"));
        kuv::testing::ScopedEnv env{{"KUV_LOCALE", c.kuv_locale}};
        on_fresh_thread([&] { EXPECT_EQ(active_locale(), c.initial); });
    }
}

TEST(LocaleChoice, InstallationChoosesOverTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> kuv_locale;
        std::vector<std::string> requested;
        std::vector<std::string_view> app_tags;
        std::string default_locale;
        std::string active;
    };
    // Requests are tried in order. With only English in the application, de-DE is passed over and
    // en-US matches through its language subtag, yet stays active in full. A set KUV_LOCALE
    // replaces the list, so "de" ends at the default and not at en-US. Without application
    // catalogs the framework's own languages decide, which lets fr-CA through. The default is used
    // exactly as written, hence en_US with its underscore.
    const Case cases[] = {
        {"language subtag", std::nullopt, {"de-DE", "en-US"}, {"en"}, "en", "en-US"},
        {"KUV_LOCALE shuts out the list", "de", {"de-DE", "en-US"}, {"en"}, "en", "en"},
        {"framework decides without app catalogs", std::nullopt, {"fr-CA"}, {}, "en", "fr-CA"},
        {"framework-only tag refused", std::nullopt, {"fr-CA"}, {"en"}, "en", "en"},
        {"pseudo-locale", std::nullopt, {"xx", "en-XA"}, {"en"}, "en", "en-XA"},
        {"codeset kept", "de_DE.UTF-8", {}, {"en", "de"}, "en", "de-DE.UTF-8"},
        {"unicode extension", std::nullopt, {"ja-JP-u-ca-japanese"}, {"en", "ja-JP"}, "en", "ja-JP-u-ca-japanese"},
        {"nothing supported", std::nullopt, {"xx", ""}, {"en"}, "en_US", "en_US"},
        {"invalid KUV_LOCALE is unset", "\xff", {"de"}, {"en", "de"}, "en", "de"},
        {"empty KUV_LOCALE matches nothing", "", {"de"}, {"en", "de"}, "en", "en"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kuv::testing::ScopedEnv env{{"KUV_LOCALE", c.kuv_locale}};
        on_fresh_thread([&] {
            std::vector<CatalogEntry> table;
            for (auto tag : c.app_tags) table.push_back({tag, "app_title = Planner\n"});
            // The requests go in before the catalogs are installed, so that the installation has a
            // list to choose from.
            register_requested_locales(c.requested);
            install_app_catalogs(c.default_locale, table);
            EXPECT_EQ(active_locale(), c.active);
            EXPECT_EQ(Localizer::fallback_tag(), c.default_locale);
        });
    }
}

TEST(LocaleChoice, RequestedLocalesKeepOneOfEachExactText) {
    on_fresh_thread([] {
        register_requested_locales(std::vector<std::string>{"de", "fr", "de"});
        register_requested_locales(std::vector<std::string>{"DE", "fr"});
        // Repeats are dropped across calls by exact comparison, so "DE" stays beside "de", and the
        // order of first appearance is kept.
        EXPECT_EQ(Localizer::requested_locales(), (std::vector<std::string>{"de", "fr", "DE"}));
    });
}

TEST(LocaleChoice, SetLocaleNormalisesAndAlwaysNotifies) {
    kuv::testing::ScopedEnv env{{"KUV_LOCALE", std::nullopt}};
    on_fresh_thread([] {
        int runs = 0;
        std::string seen;
        create_effect([&] {
            seen = locale_signal().get();
            ++runs;
        });
        set_locale("zh_Hant");
        drain_effects();
        EXPECT_EQ(seen, "zh-Hant");
        set_locale("zh-Hant");
        drain_effects();
        // One run comes from creating the effect and one from each set_locale, even though the
        // second call sets the tag already active.
        EXPECT_EQ(runs, 3);
        // A tag is accepted without checking that some catalog has it.
        set_locale("no-catalog-has-this");
        EXPECT_EQ(active_locale(), "no-catalog-has-this");
    });
}

TEST(LocaleChoice, TagHelpers) {
    EXPECT_EQ(strip_unicode_extension("ja-JP-u-ca-japanese"), "ja-JP");
    EXPECT_EQ(strip_unicode_extension("de-DE"), "de-DE");
    EXPECT_EQ(language_subtag("zh-Hant-TW"), "zh");
    // Only a hyphen ends the subtag, so a tag with an underscore has to go through normalize_tag
    // first.
    EXPECT_EQ(language_subtag("de_DE"), "de_DE");
    EXPECT_EQ(normalize_tag("de_DE.UTF-8@euro"), "de-DE.UTF-8@euro");
}

} // namespace
} // namespace kuv::localization
