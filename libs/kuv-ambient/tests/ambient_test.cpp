/*
 * Checks the window records against a headless tree that logs the operations asked of it. Most
 * tests run inside with_fresh_core, which supplies a main window, and compare signal values before
 * and after measurements, overrides and inset changes. Layout calls are counted in the tree's log,
 * since a class set twice looks the same from its value alone. Cases that need no tree run on a
 * fresh thread, because the ambient state belongs to the thread.
 */
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/ambient/ambient.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kuv::ambient {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::ScopedEnv;
using kuv::testing::with_fresh_core;

constexpr SizeClass kCompact{WidthClass::Compact, HeightClass::Compact};
constexpr SizeClass kMedium{WidthClass::Medium, HeightClass::Medium};
constexpr SizeClass kLarge{WidthClass::Large, HeightClass::Expanded};

// Counts from the start of the log, so a test that wants the effect of one step takes the
// difference of two counts.
std::size_t layouts(const FreshCore& core) {
    return static_cast<std::size_t>(std::ranges::count(core.record->operations, "layout_if_needed"));
}

TEST(SizeClassFor, ClassifiesAtTheBoundaries) {
    struct Case {
        double width, height;
        SizeClass expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each bound is tried just below and exactly on it, as with 599.99 and 600, because a bound
    // belongs to the larger class. Infinity passes the first comparison; not-a-number passes none.
    const Case cases[] = {
        {599.99, 479.99, kCompact},
        {600, 480, kMedium},
        {839.99, 899.99, {WidthClass::Medium, HeightClass::Medium}},
        {840, 900, {WidthClass::Expanded, HeightClass::Expanded}},
        {1199.99, 0, {WidthClass::Expanded, HeightClass::Compact}},
        {1200, 0, {WidthClass::Large, HeightClass::Compact}},
        {1599.99, 0, {WidthClass::Large, HeightClass::Compact}},
        {1600, 900, {WidthClass::ExtraLarge, HeightClass::Expanded}},
        {nan, nan, kCompact},
        {inf, inf, {WidthClass::ExtraLarge, HeightClass::Expanded}},
        {-inf, -1, kCompact},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        // The window id plays no part in the classification, so an empty one will do.
        EXPECT_EQ(size_class_for({}, c.width, c.height), c.expected);
    }
}

TEST(Ambient, AReadCreatesTheRecordAtItsInitialValues) {
    with_fresh_core([](FreshCore& core) {
        // This read creates the record. Having no class means not yet measured, which differs from
        // Compact.
        EXPECT_EQ(size_class(core.window), std::nullopt);
        const auto record = signals(core.window);
        EXPECT_EQ(record.natural_size_class.get_untracked(), std::nullopt);
        EXPECT_FALSE(record.overridden.get_untracked());
        EXPECT_EQ(record.safe_area.get_untracked(), Insets{});
        EXPECT_EQ(signals(core.window).size_class, record.size_class);
    });
}

TEST(Ambient, UpdatesLayOutOnlyWhenTheEffectiveClassChanges) {
    with_fresh_core([](FreshCore& core) {
        int natural_runs = 0;
        create_effect([&, window = core.window] {
            (void)signals(window).natural_size_class.get();
            ++natural_runs;
        });
        // Taken after the effect is created, so that only the updates below count.
        const auto before = layouts(core);
        update_size_class(core.window, kMedium);
        update_size_class(core.window, kMedium);
        // The first update goes from no class to Medium and lays out; the second finds Medium
        // already in effect.
        EXPECT_EQ(layouts(core), before + 1);
        // One run on creation and one for each of the two updates make 3.
        EXPECT_EQ(natural_runs, 3);  // every measurement notifies
        EXPECT_EQ(size_class_untracked(core.window), kMedium);
    });
}

TEST(Ambient, AnOverrideHoldsUntilClearedThenTheLatestMeasurementApplies) {
    with_fresh_core([](FreshCore& core) {
        update_size_class(core.window, kMedium);
        set_size_class_override(kCompact);
        // Measured while the override holds, so it is only remembered; the effective class moves
        // to Large when the override is cleared.
        update_size_class(core.window, kLarge);
        EXPECT_EQ(size_class_untracked(core.window), kCompact);
        EXPECT_TRUE(signals(core.window).overridden.get_untracked());
        clear_size_class_override();
        EXPECT_EQ(size_class_untracked(core.window), kLarge);
        EXPECT_FALSE(signals(core.window).overridden.get_untracked());
    });
}

TEST(Ambient, ClearingBeforeAnyMeasurementKeepsTheOverride) {
    with_fresh_core([](FreshCore& core) {
        set_size_class_override(kLarge);
        // Lowers the flag but finds no measurement to go back to, so Large stays in effect.
        clear_size_class_override();
        EXPECT_EQ(size_class_untracked(core.window), kLarge);
    });
}

TEST(Ambient, OverridesNeedATree) {
    // A new thread starts without a tree. Overrides have to ask for the main window and panic,
    // while reading the current class checks for a tree first and returns none.
    kuv::testing::on_fresh_thread([] {
        EXPECT_THROW(set_size_class_override(kLarge), Panic);
        EXPECT_THROW(clear_size_class_override(), Panic);
        EXPECT_EQ(current_size_class(), std::nullopt);
    });
}

TEST(Ambient, CurrentSizeClassFollowsTheWindowBeingBuilt) {
    with_fresh_core([](FreshCore& core) {
        // The cast relies on the fresh core having installed a headless tree; adding a second root
        // window is a feature of that type.
        const auto other = with_tree([](Tree& tree) { return static_cast<kuv::testing::HeadlessTree&>(tree).add_root_window(); });
        update_size_class(core.window, kMedium);
        update_size_class(other, kLarge);
        // No window is being built here, so the main window answers; inside the scope below it is
        // the other one.
        EXPECT_EQ(current_size_class(), kMedium);
        with_window_scope(other, [] { EXPECT_EQ(current_size_class(), kLarge); });
    });
}

TEST(Ambient, SafeAreaTopComesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> value;
        double top;
    };
    // The whole text must be a number: a leading space or a unit gives 0 rather than 24. Signs and
    // exponents are accepted, so "-1.5e1" is -15.
    const Case cases[] = {{"24", 24}, {" 24", 0}, {"24px", 0}, {"-1.5e1", -15}, {std::nullopt, 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        // Set before the core exists, because the variable is read when the window's record is
        // created.
        ScopedEnv env{{"KUV_SAFE_AREA_TOP", c.value}};
        with_fresh_core([&](FreshCore& core) { EXPECT_EQ(signals(core.window).safe_area.get_untracked(), (Insets{c.top, 0, 0, 0})); });
    }
}

TEST(Ambient, PendingInsetsGoToTheNextRecordOnly) {
    ScopedEnv env{{"KUV_SAFE_AREA_TOP", "5"}};
    with_fresh_core([](FreshCore& core) {
        set_pending_safe_area({40, 0, 0, 0});
        // The pending 40 wins over the 5 from the environment and is used up, so the second window
        // falls back to 5.
        EXPECT_EQ(signals(core.window).safe_area.get_untracked().top, 40);
        const auto other = with_tree([](Tree& tree) { return static_cast<kuv::testing::HeadlessTree&>(tree).add_root_window(); });
        EXPECT_EQ(signals(other).safe_area.get_untracked().top, 5);
        // Changes a record that already exists; pending insets would only reach a later one.
        set_safe_area(other, {7, 0, 0, 0});
        EXPECT_EQ(signals(other).safe_area.get_untracked().top, 7);
    });
}

TEST(Ambient, AForgottenWindowStartsAfresh) {
    with_fresh_core([](FreshCore& core) {
        update_size_class(core.window, kMedium);
        forget_window(core.window);
        // This read creates a new record, so the earlier Medium is gone.
        EXPECT_EQ(size_class_untracked(core.window), std::nullopt);
    });
}

TEST(Ambient, AWindowsSignalsAreTheSameFourKeysEveryTime) {
    with_fresh_core([](FreshCore& core) {
        const auto first = signals(core.window);
        // Equal handles show that the second call found the first record instead of creating
        // another.
        const auto second = signals(core.window);
        EXPECT_EQ(first.size_class, second.size_class);
        EXPECT_EQ(first.natural_size_class, second.natural_size_class);
        EXPECT_EQ(first.overridden, second.overridden);
        EXPECT_EQ(first.safe_area, second.safe_area);
    });
}

} // namespace
} // namespace kuv::ambient
