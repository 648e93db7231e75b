/*
 * Checks the theme and language pickers against a headless core and a real preference file in a
 * temporary directory. A call to start() stands for one launch of the program, so two calls in a
 * test make a restart, with the file carrying the choice from one to the next. Choices go in
 * through a picker's signal, an injected event or the preference itself. The results are read from
 * the recorded toolkit calls, the locale signal and the bytes of the file. The last test calls
 * with_fresh_core directly, because it needs a toolkit without colour switching.
 */
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/piece-settings/appearance.hpp>
#include <kuv/piece-settings/rows.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <kuv/testing/file_bytes.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kuv::settings {
namespace {

using testing::FreshCore;
using testing::HeadlessTree;

constexpr std::size_t appearance_cap = static_cast<std::size_t>(Cap::Appearance);
// One tag with its shown name. A language picker puts the system's choice at 0, so English is at
// 1.
const std::vector<Language> english{{"en", "English"}};

// Throws if the row is not a picker. The returned signal shares its state with the row, so setting
// it acts like a choice made by the user.
Signal<std::uint64_t> selected_of(const SettingsRow& row) { return std::get<row_kind::Picker>(row.kind).selected; }

// Counts calls, not changes: applying the same scheme twice gives 2, which the recorded
// color_scheme alone could not show.
std::size_t scheme_calls(const HeadlessTree::Record& record) {
    return static_cast<std::size_t>(std::count(record.operations.begin(), record.operations.end(), "set_color_scheme"));
}

class AppearanceTest : public ::testing::Test {
protected:
    std::string file_text() const { return kuv::testing::file_bytes(dir.path() / "test.app.store"); }
    // Opening the stream truncates the file, so the text replaces whatever was stored, and an
    // empty text clears the store.
    void write_file(std::string_view text) const { std::ofstream(dir.path() / "test.app.store", std::ios::binary) << text; }

    // One start of the program: a thread of its own whose language starts
    // as `starting_locale`, with a toolkit that can switch its colours.
    template <class F>
    void start(F scenario, const char* starting_locale = "en") {
        testing::with_fresh_core([&](FreshCore& core) {
            // Both settings must come before the scenario. The stored appearance is restored once
            // per thread and needs the capability by then, and the starting language is the one
            // that the system choice returns to.
            core.record->capabilities[appearance_cap] = SupportLevel::Native;
            localization::set_locale(starting_locale);
            scenario(core);
        });
    }

    // Must stay above env, whose initializer reads the path. Destruction runs the other way round,
    // so the variables are released before the directory goes.
    kuv::testing::TempDir dir;
    // The two overrides are unset, because a value from the developer's shell would keep the
    // stored choices from being applied.
    kuv::testing::ScopedEnv env{{"KUV_PREFS_DIR", dir.path().string()}, {"KUV_APP_ID", "test.app"},
                                {"KUV_THEME", std::nullopt}, {"KUV_LOCALE", std::nullopt}};
};

TEST_F(AppearanceTest, AFirstLaunchFollowsTheSystemAndKeepsTheLanguage) {
    start([&](FreshCore& core) {
        const SettingsGroup general = general_group(english);
        EXPECT_EQ(general.id, "general");
        ASSERT_EQ(general.sections.size(), 1U);
        ASSERT_EQ(general.sections[0].rows.size(), 2U);
        const SettingsRow& theme = general.sections[0].rows[0];
        const SettingsRow& language = general.sections[0].rows[1];
        EXPECT_EQ(theme.id, "theme_picker");
        EXPECT_EQ(language.id, "language_picker");
        // Two pickers were made, yet the scheme was applied once.
        EXPECT_EQ(scheme_calls(*core.record), 1U);
        EXPECT_EQ(core.record->color_scheme, ColorScheme::FollowSystem);
        // The theme choices are 0 for light, 1 for dark and 2 for the system.
        EXPECT_EQ(selected_of(theme).get_untracked(), 2U);
        EXPECT_EQ(selected_of(language).get_untracked(), 0U);
        EXPECT_EQ(localization::locale_signal().get_untracked(), "en");
        theme_picker();
        restore_appearance_and_locale();
        EXPECT_EQ(scheme_calls(*core.record), 1U) << "restored once per thread";
    });
    // Following the defaults writes nothing to the store.
    EXPECT_EQ(file_text(), "");
}

TEST_F(AppearanceTest, TheStoredAppearanceIsAppliedBeforeAnySettingsWindow) {
    struct Case {
        const char* stored;
        ColorScheme applied;
        std::uint64_t shown;
    };
    // Stored names are matched exactly: "Dark" with a capital is as unknown as "purple", and both
    // fall back to the system at index 2.
    for (const Case& c : {Case{"dark", ColorScheme::Dark, 1}, Case{"light", ColorScheme::Light, 0},
                          Case{"Dark", ColorScheme::FollowSystem, 2}, Case{"purple", ColorScheme::FollowSystem, 2}}) {
        SCOPED_TRACE(c.stored);
        write_file(std::string("kuv.appearance=") + c.stored + "\n");
        start([&](FreshCore& core) {
            // No window is opened: making the picker is enough to restore the stored scheme.
            const SettingsRow theme = theme_picker();
            EXPECT_EQ(core.record->color_scheme, c.applied);
            EXPECT_EQ(selected_of(theme).get_untracked(), c.shown);
        });
    }
}

TEST_F(AppearanceTest, PickingDarkAppliesAtOnceAndPersistsAcrossARestart) {
    start([&](FreshCore& core) {
        const auto registry = Preferences{}.install();
        // Owns what the mounted row creates, and is disposed of while the core still exists.
        const Owner scope = create_owner();
        with_owner(scope, [&] { std::move(*row_piece(registry, theme_picker())).mount(core.window); });
        const auto picker = tree::find_by_element_id("theme_picker");
        ASSERT_TRUE(picker);
        HeadlessTree::inject(*picker, ev::Selected{1});
        EXPECT_EQ(core.record->color_scheme, ColorScheme::Dark);
        dispose_owner(scope);
    });
    EXPECT_EQ(file_text(), "kuv.appearance=dark\n");
    start([&](FreshCore& core) {
        const SettingsRow theme = theme_picker();
        EXPECT_EQ(core.record->color_scheme, ColorScheme::Dark);
        EXPECT_EQ(selected_of(theme).get_untracked(), 1U);
        // Index 2 is the system again. The scheme changes at once, with no drain in between.
        selected_of(theme).set(2);
        EXPECT_EQ(core.record->color_scheme, ColorScheme::FollowSystem);
    });
    EXPECT_EQ(file_text(), "") << "System is the default: its key is removed";
}

TEST_F(AppearanceTest, ChoosingSystemLanguageReturnsToTheStartingOne) {
    // The program starts in German, which the choices do not offer. Choice 1 switches to English
    // and stores it; choice 0 removes the key and brings back "de", not a fixed default.
    start(
        [&](FreshCore&) {
            const SettingsRow language = language_picker(english);
            selected_of(language).set(1);
            EXPECT_EQ(localization::locale_signal().get_untracked(), "en");
            EXPECT_EQ(file_text(), "kuv.locale=en\n");
            selected_of(language).set(0);
            EXPECT_EQ(localization::locale_signal().get_untracked(), "de");
            EXPECT_EQ(file_text(), "");
        },
        "de");
}

// The framework's seven languages, each picked where all are offered: its
// texts at once, its tag stored, and the language again at the next start.
TEST_F(AppearanceTest, EachFrameworkLanguageAppliesAtOnceAndAgainAfterARestart) {
    const std::vector<Language> framework{{"ar", "العربية"}, {"de", "Deutsch"}, {"en", "English"}, {"es", "Español"},
                                          {"fr", "Français"}, {"ja", "日本語"},  {"zh", "中文"}};
    for (std::uint64_t index = 0; index < framework.size(); ++index) {
        const std::string& tag = framework[index].first;
        SCOPED_TRACE(tag);
        std::string english_done;
        start([&](FreshCore&) {
            // Read before anything is picked, while the language is still the "en" that start()
            // sets. It is the text the picked language is compared with.
            english_done = localization::localize("kuv_settings_done");
            const SettingsRow language = language_picker(framework);
            // Shifted by one for the system's choice at 0: "ar" at index 0 of the list is choice
            // 1, and "zh" at index 6 is choice 7.
            selected_of(language).set(index + 1);
            EXPECT_EQ(localization::locale_signal().get_untracked(), tag);
            // Must be equal for English and different for the other six, so a language without its
            // own text for this key fails.
            EXPECT_EQ(localization::localize("kuv_settings_done") == english_done, tag == "en");
        });
        EXPECT_EQ(file_text(), "kuv.locale=" + tag + "\n");
        start([&](FreshCore&) {
            const SettingsRow language = language_picker(framework);
            EXPECT_EQ(localization::locale_signal().get_untracked(), tag);
            EXPECT_EQ(selected_of(language).get_untracked(), index + 1);
        });
        // Clears the tag, or the next round would start with this language restored.
        write_file("");
    }
}

TEST_F(AppearanceTest, AStoredLanguageOutsideTheChoicesIsAppliedAndShownAsSystem) {
    write_file("kuv.locale=fr\n");
    start([&](FreshCore&) {
        const SettingsRow language = language_picker(english);
        EXPECT_EQ(localization::locale_signal().get_untracked(), "fr");
        EXPECT_EQ(selected_of(language).get_untracked(), 0U);
    });
}

TEST_F(AppearanceTest, EnvironmentOverridesKeepTheStoreFromBeingApplied) {
    write_file("kuv.appearance=light\nkuv.locale=fr\n");
    {
        // The block ends these overrides before the empty one below is set.
        kuv::testing::ScopedEnv overrides{{"KUV_THEME", "dark"}, {"KUV_LOCALE", "de"}};
        start([&](FreshCore& core) {
            const SettingsGroup general = general_group(english);
            EXPECT_EQ(scheme_calls(*core.record), 0U);
            // Neither the stored "fr" nor the override's "de" appears: the variable only holds the
            // store back here, and the language stays the one start() set.
            EXPECT_EQ(localization::locale_signal().get_untracked(), "en");
            EXPECT_EQ(selected_of(general.sections[0].rows[0]).get_untracked(), 2U);
            EXPECT_EQ(selected_of(general.sections[0].rows[1]).get_untracked(), 0U);
        });
    }
    kuv::testing::ScopedEnv empty{{"KUV_THEME", ""}};
    start([&](FreshCore& core) {
        theme_picker();
        EXPECT_EQ(core.record->color_scheme, ColorScheme::Light) << "an empty override counts as unset";
    });
}

TEST_F(AppearanceTest, APickerFollowsItsPreferenceChangedElsewhere) {
    start([&](FreshCore& core) {
        const SettingsRow theme = theme_picker();
        // Changed past the picker, whose signal must still move to 1.
        APPEARANCE_PREFERENCE.set(ColorScheme::Dark);
        EXPECT_EQ(selected_of(theme).get_untracked(), 1U);
        EXPECT_EQ(core.record->color_scheme, ColorScheme::Dark);
        EXPECT_EQ(scheme_calls(*core.record), 2U) << "once at start-up, once for the change";
    });
    EXPECT_EQ(file_text(), "kuv.appearance=dark\n");
}

TEST_F(AppearanceTest, WithoutAppearanceSupportTheThemePickerIsLeftOutAndNothingIsApplied) {
    write_file("kuv.appearance=dark\n");
    // The appearance capability is left as the headless tree sets it, unlike in start().
    testing::with_fresh_core([&](FreshCore& core) {
        const SettingsRow theme = theme_picker();
        ASSERT_TRUE(theme.requirement);
        EXPECT_FALSE((*theme.requirement)());
        APPEARANCE_PREFERENCE.set(ColorScheme::Light);
        EXPECT_EQ(scheme_calls(*core.record), 0U);
    });
    EXPECT_EQ(file_text(), "kuv.appearance=light\n") << "the choice is still stored";
}

} // namespace
} // namespace kuv::settings
