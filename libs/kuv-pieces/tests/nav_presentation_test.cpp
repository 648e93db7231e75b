/*
 * Checks how a navigation view picks its presentation from the renderer's support levels, the
 * requested style, the layout and the window's size class. A table of cases covers the choice
 * itself, and a short test covers which combinations react to the window at all. The fixture test
 * then joins the two: it mounts with a chosen mode, changes the size class and checks that the
 * layout effect reports and announces a mode only when it differs from the current one.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/pieces/nav_presentation.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

constexpr auto N = SupportLevel::Native;
constexpr auto P = SupportLevel::Partial;
constexpr auto U = SupportLevel::Unsupported;
// Left empty on purpose: no style was requested, so the rule is free to choose one.
constexpr std::optional<NavMode> automatic;
constexpr auto split = NavMode::Split;
constexpr auto stack = NavMode::Stack;
constexpr auto switching = NavMode::Switching;
constexpr auto switching_medium = NavMode::SwitchingMedium;
constexpr auto columns = NavLayout::Columns;
constexpr auto tabs = NavLayout::Tabs;
constexpr auto sidebar = NavLayout::Sidebar;

// Default levels are Native throughout, which the effect test confirms against a record filled
// with Native.
const NavCapabilities all_native{};
// The GTK renderer's levels.
const NavCapabilities gtk{N, N, U, U, N};

// The height stays Medium, so the cases differ in width alone.
std::optional<SizeClass> width(WidthClass width) { return SizeClass{width, HeightClass::Medium}; }
// No size class known yet. The automatic rule then picks the split for the columns and sidebar
// layouts, as it does for a wide window.
const std::optional<SizeClass> unmeasured;
const auto compact = width(WidthClass::Compact);
const auto medium = width(WidthClass::Medium);
const auto expanded = width(WidthClass::Expanded);
const auto large = width(WidthClass::ExtraLarge);

TEST(NavPresentationRule, ModeAndNativeByteByCapabilityStyleLayoutAndSizeClass) {
    struct Case {
        const char* name;
        // In the order used by the cases: native split, tabs, adaptive tabs, representation, and a
        // fifth level that is Native throughout.
        NavCapabilities levels;
        std::optional<NavMode> style;
        NavLayout layout;
        std::optional<SizeClass> size;
        // Mode, native byte, and whether the style was automatic. The byte is mostly 0 for split,
        // 1 for stack, 2 for switching and 3 for medium switching. With partial representation, a
        // compact sidebar layout gives the stack mode with byte 0.
        NavPresentation expected;
    };
    // A requested style ignores the width and falls back on missing support: switching without
    // tabs becomes split, and stack if the split is missing too. With full support and no style,
    // the tabs layout switches at both widths tried. The columns layout goes from switching
    // through medium switching to split as the window widens, and the sidebar layout from stack to
    // split. Without tabs, columns acts like sidebar, so compact gives stack.
    const std::vector<Case> cases{
        {"split style with a native split", all_native, split, sidebar, compact, {split, 0, false}},
        {"split style without a native split", {P, N, N, N, N}, split, sidebar, compact, {stack, 1, false}},
        {"stack style", all_native, stack, sidebar, large, {stack, 1, false}},
        {"switching style", all_native, switching, sidebar, large, {switching, 2, false}},
        {"switching style without tabs, native split", {N, U, N, N, N}, switching, sidebar, large, {split, 0, false}},
        {"switching style without tabs or split", {U, U, N, N, N}, switching, sidebar, large, {stack, 1, false}},
        {"medium switching style", all_native, switching_medium, sidebar, large, {switching_medium, 3, false}},
        {"medium switching style without tabs", {N, U, N, N, N}, switching_medium, sidebar, large, {split, 0, false}},
        {"automatic, tabs layout, compact", all_native, automatic, tabs, compact, {switching, 2, true}},
        {"automatic, tabs layout, wide", all_native, automatic, tabs, large, {switching, 2, true}},
        {"automatic, columns layout, compact", all_native, automatic, columns, compact, {switching, 2, true}},
        {"automatic, columns layout, compact, no adaptive tabs", {N, N, U, N, N},
         automatic, columns, compact, {stack, 1, true}},
        {"automatic, columns layout, medium", all_native, automatic, columns, medium, {switching_medium, 3, true}},
        {"automatic, columns layout, expanded", all_native, automatic, columns, expanded, {split, 0, true}},
        {"automatic, columns layout, unmeasured", all_native, automatic, columns, unmeasured, {split, 0, true}},
        {"automatic, columns layout, split not native", {P, N, N, N, N},
         automatic, columns, large, {switching, 2, true}},
        {"automatic, columns layout without tabs reads as sidebar layout", {N, U, N, N, N},
         automatic, columns, compact, {stack, 1, true}},
        {"automatic, sidebar layout, compact", all_native, automatic, sidebar, compact, {stack, 1, true}},
        {"automatic, sidebar layout, medium", all_native, automatic, sidebar, medium, {split, 0, true}},
        {"automatic, sidebar layout, unmeasured", all_native, automatic, sidebar, unmeasured, {split, 0, true}},
        {"automatic, sidebar layout, no representation: split even when compact", {N, N, N, U, N},
         automatic, sidebar, compact, {split, 0, true}},
        {"automatic, sidebar layout, split not native", {P, N, N, N, N}, automatic, sidebar, large, {stack, 1, true}},
        {"GTK, columns layout", gtk, automatic, columns, compact, {split, 0, true}},
        {"GTK, sidebar layout", gtk, automatic, sidebar, compact, {split, 0, true}},
        {"GTK, tabs layout", gtk, automatic, tabs, large, {switching, 2, true}},
        {"partial representation with adaptive tabs, columns layout", {N, N, N, P, N},
         automatic, columns, expanded, {switching, 2, true}},
        {"partial representation with adaptive tabs, columns layout, compact", {N, N, N, P, N},
         automatic, columns, compact, {switching, 2, true}},
        {"partial representation, sidebar layout, compact: panes natively", {N, N, N, P, N},
         automatic, sidebar, compact, {stack, 0, true}},
        {"partial representation, tabs layout: the mode natively", {N, N, U, P, N},
         automatic, tabs, compact, {switching, 2, true}},
        {"partial representation, a fixed style is kept", {N, N, N, P, N}, stack, sidebar, compact, {stack, 1, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = nav_sidebar::choose_presentation(c.levels, c.style, c.layout, c.size);
        // Compared field by field, so that a failure shows which part of the choice is wrong.
        EXPECT_EQ(chosen.mode, c.expected.mode);
        EXPECT_EQ(chosen.native, c.expected.native);
        EXPECT_EQ(chosen.automatic, c.expected.automatic);
    }
}

TEST(NavPresentationRule, OnlyAnAutomaticStyleOverFullyNativeSupportFollowsTheWindow) {
    EXPECT_TRUE(nav_sidebar::follows_size_class(all_native, automatic));
    EXPECT_FALSE(nav_sidebar::follows_size_class(all_native, split));
    EXPECT_FALSE(nav_sidebar::follows_size_class(gtk, automatic));
    // One Partial level is enough to stop following the window, here that of the native split.
    EXPECT_FALSE(nav_sidebar::follows_size_class({P, N, N, N, N}, automatic));
}

class NavLayoutEffectTest : public CoreTest {
protected:
    // Picks the presentation bytes out of all recorded modifiers, in the order sent. Other
    // modifiers, other nodes and other navigation commands are skipped.
    std::vector<std::uint8_t> sent_presentations(NodeId node) const {
        std::vector<std::uint8_t> modes;
        for (const auto& [target, modifier] : record->modifiers) {
            const auto* command = modifier.get<NavCommand>();
            if (target != node || !command) continue;
            if (const auto* presentation = std::get_if<nav_command::SetPresentation>(command)) {
                modes.push_back(presentation->mode);
            }
        }
        return modes;
    }
};

TEST_F(NavLayoutEffectTest, SizeClassChangesReapplyTheModeOnlyWhenItChanges) {
    // The levels are read from the record, so it has to be filled before NavCapabilities::read()
    // is called.
    record->capabilities.fill(SupportLevel::Native);
    EXPECT_EQ(NavCapabilities::read(), all_native);
    // The size class must be in place before the mode is chosen: expanded with the sidebar layout
    // gives split, the starting point for the steps below.
    ambient::update_size_class(root, *expanded);
    const auto levels = NavCapabilities::read();
    const auto mounted =
        nav_sidebar::choose_presentation(levels, automatic, sidebar, ambient::size_class_untracked(root));
    ASSERT_EQ(mounted.mode, split);

    std::vector<NavMode> applied;
    with_owner(owner, [&] {
        // The mounted mode is passed in as the current one. The effect's first run arrives at the
        // same mode and so has nothing to apply.
        nav_sidebar::create_layout_effect(root, root, levels, automatic, sidebar, mounted.mode,
                                          [&](NavMode mode) { applied.push_back(mode); });
    });
    EXPECT_TRUE(applied.empty()) << "the first run changes nothing";

    // Medium keeps split, the first compact gives stack, the second changes nothing, expanded
    // returns to split and large keeps it. Five updates thus lead to two changes, with bytes 1 and
    // 0. Draining after each update lets the effect see each size by itself.
    for (const auto& size : {medium, compact, compact, expanded, large}) {
        ambient::update_size_class(root, *size);
        drain_effects();
    }
    EXPECT_THAT(applied, ElementsAre(stack, split));
    EXPECT_THAT(sent_presentations(root), ElementsAre(1, 0)) << "each change is announced before it is applied";
}

} // namespace
} // namespace kuv::testing
