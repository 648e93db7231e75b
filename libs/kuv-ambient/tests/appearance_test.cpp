/*
 * Checks that appearance readers rerun when they should and that cached answers hold. Tests with a
 * fresh core change the fake system settings in the tree's record, call the matching refresh and
 * look at what an effect has collected. Tests on a fresh thread start with empty appearance state,
 * which matters because palette and text direction are cached per thread. The toolkit name is the
 * exception, being fixed for the whole process.
 */
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/ambient/appearance.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace kuv {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::ScopedEnv;
using kuv::testing::with_fresh_core;

TEST(Appearance, ChangingTheSchemeRerunsDarkReaders) {
    with_fresh_core([](FreshCore&) {
        std::vector<bool> seen;
        // The effect runs once on creation, which gives the first false; each scheme change then
        // adds one entry.
        create_effect([&] { seen.push_back(dark_appearance()); });
        set_color_scheme(ColorScheme::Dark);
        set_color_scheme(ColorScheme::Light);
        EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    });
}

TEST(Appearance, TheSystemSettingReachesReadersOnRefresh) {
    with_fresh_core([](FreshCore& core) {
        std::vector<bool> seen;
        create_effect([&] { seen.push_back(theme_palette().dark); });
        // Changing the setting alone wakes nobody; readers learn of it through the refresh.
        core.record->system_dark = true;
        refresh_appearance();
        EXPECT_EQ(seen, (std::vector<bool>{false, true}));
        EXPECT_TRUE(ThemePalette::current().dark);
    });
}

TEST(Appearance, ARefreshBeforeAnyPaletteReadCreatesNoPaletteSignal) {
    with_fresh_core([](FreshCore& core) {
        core.record->system_dark = true;
        refresh_appearance();
        // The refresh had no palette signal to set and only installed the palette; the dark signal
        // it created itself.
        EXPECT_TRUE(ThemePalette::current().dark);
        EXPECT_TRUE(dark_appearance());
    });
}

TEST(Appearance, TheTreesPaletteIsInstalledForRenderers) {
    with_fresh_core([](FreshCore& core) {
        ScopedEnv theme{{"KUV_THEME", "dark"}};  // an installed palette outranks it
        // The tree reports a light appearance, so a light result shows that the variable was not
        // consulted.
        EXPECT_EQ(theme_palette(), ThemePalette::for_appearance(false));
        EXPECT_EQ(ThemePalette::current(), ThemePalette::for_appearance(false));
        core.record->system_dark = true;
        refresh_appearance();
        EXPECT_EQ(theme_palette(), ThemePalette::for_appearance(true));
        EXPECT_EQ(ThemePalette::current(), ThemePalette::for_appearance(true));
    });
}

TEST(Appearance, WithoutATreeThePaletteIsTheThreadsCurrentOne) {
    struct Case {
        const char* theme;
        bool dark;
    };
    for (const auto& row : {Case{"dark", true}, Case{"light", false}}) {
        SCOPED_TRACE(row.theme);
        // Each row needs its own thread, since the first read caches the palette in a signal that
        // the next row would find.
        kuv::testing::on_fresh_thread([&] {
            ScopedEnv theme{{"KUV_THEME", row.theme}};
            EXPECT_EQ(theme_palette(), ThemePalette::for_appearance(row.dark));
        });
    }
}

TEST(Appearance, DarknessWithoutATreeIsAFault) {
    kuv::testing::on_fresh_thread([] {
        EXPECT_THROW((void)dark_appearance(), Panic);
        EXPECT_THROW(set_color_scheme(ColorScheme::Dark), Panic);
        refresh_appearance();  // nothing to ask: no fault
    });
}

TEST(Appearance, TextScaleIsTrackedOnlyWithATree) {
    kuv::testing::on_fresh_thread([] {
        // No fresh core is used here, so the test supplies its own scheduler; draining at once
        // makes woken effects run before the checks.
        install_flush_scheduler([] { drain_effects(); });
        int early_runs = 0;
        create_effect([&] {
            // Read before a tree exists, so nothing is tracked and this effect is not woken later:
            // early_runs stays at 1.
            EXPECT_EQ(text_scale(), 1.0);
            ++early_runs;
        });
        auto record = std::make_shared<kuv::testing::HeadlessTree::Record>();
        install_tree(std::make_unique<kuv::testing::HeadlessTree>(record));
        std::vector<double> seen;
        create_effect([&] { seen.push_back(text_scale()); });
        record->text_scale = 1.25;
        // Wakes the second effect, which asks the tree again and adds 1.25 after its first 1.0.
        text_scale_changed();
        EXPECT_EQ(early_runs, 1);
        EXPECT_EQ(seen, (std::vector<double>{1.0, 1.25}));
        EXPECT_EQ(std::ranges::count(record->operations, "mark_all_needs_layout"), 1);
        // Takes the tree out again before the thread ends.
        install_tree(nullptr);
    });
}

TEST(Appearance, SystemReducedMotionIsReadOnRefresh) {
    with_fresh_core([](FreshCore& core) {
        core.record->system_reduce_motion = true;
        // reduce_motion reads a stored value, so the new setting counts only after this call. The
        // check also holds when the environment switch is on, as either source is enough.
        refresh_reduce_motion();
        EXPECT_TRUE(reduce_motion());
    });
}

TEST(TextDirection, RightToLeftLocales) {
    // Covers both separators, upper case and tags without a region.
    for (const std::string_view tag : {"ar", "AR-eg", "he_IL", "ur-PK", "ku", "iw", "dv"}) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(is_rtl_locale(tag));
    }
    // These look close but fail: "arc" has three letters, "en-ar" names its language first, and
    // "-ar" has an empty language.
    for (const std::string_view tag : {"arc", "en-ar", "", "-ar", "en", "a"}) {
        SCOPED_TRACE(tag);
        EXPECT_FALSE(is_rtl_locale(tag));
    }
}

TEST(TextDirection, FollowsKuvLocaleUntilSet) {
    ScopedEnv env{{"KUV_LOCALE", "fa"}};
    kuv::testing::on_fresh_thread([] {
        EXPECT_TRUE(is_rtl());
        // Overwrites the cached direction, which from then on wins over the variable.
        set_rtl(false);
        EXPECT_FALSE(is_rtl());
    });
    // The direction is cached per thread, so the unset variable is tried on a new one.
    ScopedEnv unset{{"KUV_LOCALE", std::nullopt}};
    kuv::testing::on_fresh_thread([] { EXPECT_FALSE(is_rtl()); });
}

TEST(TextDirection, IsDecidedOnceFromKuvLocaleAlone) {
    const struct {
        std::optional<std::string> locale;
        bool rtl;
    } cases[] = {{"ar-EG", true}, {"fr_FR", false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.value_or("unset"));
        // LANG names a right-to-left locale in every case, so the two left-to-right results would
        // fail if it were consulted.
        ScopedEnv env{{"KUV_LOCALE", c.locale}, {"LANG", "he_IL.UTF-8"}};
        kuv::testing::on_fresh_thread([&] {
            EXPECT_EQ(is_rtl(), c.rtl);
            // Switches the variable to the opposite direction after the first read; the cached
            // answer must not follow.
            ScopedEnv changed{{"KUV_LOCALE", c.rtl ? "en" : "ar"}};
            EXPECT_EQ(is_rtl(), c.rtl);
        });
    }
}

TEST(Toolkit, TheFirstNameStays) {
    // The name can be set once in a process, so this test needs to be the first to set it.
    set_toolkit_name("gtk");
    set_toolkit_name("mock");
    EXPECT_EQ(toolkit_name(), "gtk");
    EXPECT_EQ(tint_color(), std::nullopt);
}

} // namespace
} // namespace kuv
