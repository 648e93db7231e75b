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
constexpr std::uint8_t automatic = nav_style_automatic;

const NavCapabilities all_native{};
// The GTK renderer's levels.
const NavCapabilities gtk{N, N, U, U, N};

std::optional<SizeClass> width(WidthClass width) { return SizeClass{width, HeightClass::Medium}; }
const std::optional<SizeClass> unmeasured;
const auto compact = width(WidthClass::Compact);
const auto medium = width(WidthClass::Medium);
const auto expanded = width(WidthClass::Expanded);
const auto large = width(WidthClass::ExtraLarge);

TEST(NavPresentationRule, ModeAndNativeByteByCapabilityStyleLayoutAndSizeClass) {
    struct Case {
        const char* name;
        NavCapabilities levels;
        std::uint8_t style;
        std::uint8_t layout;
        std::optional<SizeClass> size;
        NavPresentation expected;
    };
    const std::vector<Case> cases{
        {"style 0 with a native split", all_native, 0, 2, compact, {0, 0, false}},
        {"style 0 without a native split", {P, N, N, N, N}, 0, 2, compact, {1, 1, false}},
        {"style 1", all_native, 1, 2, large, {1, 1, false}},
        {"style 2", all_native, 2, 2, large, {2, 2, false}},
        {"style 2 without tabs, native split", {N, U, N, N, N}, 2, 2, large, {0, 0, false}},
        {"style 2 without tabs or split", {U, U, N, N, N}, 2, 2, large, {1, 1, false}},
        {"style 3", all_native, 3, 2, large, {3, 3, false}},
        {"style 3 without tabs", {N, U, N, N, N}, 3, 2, large, {0, 0, false}},
        {"automatic, layout 1, compact", all_native, automatic, 1, compact, {2, 2, true}},
        {"automatic, layout 1, wide", all_native, automatic, 1, large, {2, 2, true}},
        {"automatic, layout 0, compact", all_native, automatic, 0, compact, {2, 2, true}},
        {"automatic, layout 0, compact, no adaptive tabs", {N, N, U, N, N}, automatic, 0, compact, {1, 1, true}},
        {"automatic, layout 0, medium", all_native, automatic, 0, medium, {3, 3, true}},
        {"automatic, layout 0, expanded", all_native, automatic, 0, expanded, {0, 0, true}},
        {"automatic, layout 0, unmeasured", all_native, automatic, 0, unmeasured, {0, 0, true}},
        {"automatic, layout 0, split not native", {P, N, N, N, N}, automatic, 0, large, {2, 2, true}},
        {"automatic, layout 0 without tabs reads as layout 2", {N, U, N, N, N}, automatic, 0, compact, {1, 1, true}},
        {"automatic, layout 2, compact", all_native, automatic, 2, compact, {1, 1, true}},
        {"automatic, layout 2, medium", all_native, automatic, 2, medium, {0, 0, true}},
        {"automatic, layout 2, unmeasured", all_native, automatic, 2, unmeasured, {0, 0, true}},
        {"automatic, layout 2, no representation: split even when compact", {N, N, N, U, N}, automatic, 2, compact,
         {0, 0, true}},
        {"automatic, layout 2, split not native", {P, N, N, N, N}, automatic, 2, large, {1, 1, true}},
        {"GTK, layout 0", gtk, automatic, 0, compact, {0, 0, true}},
        {"GTK, layout 2", gtk, automatic, 2, compact, {0, 0, true}},
        {"GTK, layout 1", gtk, automatic, 1, large, {2, 2, true}},
        {"partial representation with adaptive tabs, layout 0", {N, N, N, P, N}, automatic, 0, expanded, {2, 2, true}},
        {"partial representation with adaptive tabs, layout 0, compact", {N, N, N, P, N}, automatic, 0, compact,
         {2, 2, true}},
        {"partial representation, layout 2, compact: panes natively", {N, N, N, P, N}, automatic, 2, compact,
         {1, 0, true}},
        {"partial representation, layout 1: the mode natively", {N, N, U, P, N}, automatic, 1, compact, {2, 2, true}},
        {"partial representation, a fixed style is kept", {N, N, N, P, N}, 1, 2, compact, {1, 1, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = nav_sidebar::choose_presentation(c.levels, c.style, c.layout, c.size);
        EXPECT_EQ(chosen.mode, c.expected.mode);
        EXPECT_EQ(chosen.native, c.expected.native);
        EXPECT_EQ(chosen.automatic, c.expected.automatic);
    }
}

TEST(NavPresentationRule, OnlyAnAutomaticStyleOverFullyNativeSupportFollowsTheWindow) {
    EXPECT_TRUE(nav_sidebar::follows_size_class(all_native, automatic));
    EXPECT_FALSE(nav_sidebar::follows_size_class(all_native, 0));
    EXPECT_FALSE(nav_sidebar::follows_size_class(gtk, automatic));
    EXPECT_FALSE(nav_sidebar::follows_size_class({P, N, N, N, N}, automatic));
}

class NavLayoutEffectTest : public CoreTest {
protected:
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
    record->capabilities.fill(SupportLevel::Native);
    EXPECT_EQ(NavCapabilities::read(), all_native);
    ambient::update_size_class(root, *expanded);
    const auto levels = NavCapabilities::read();
    const auto mounted = nav_sidebar::choose_presentation(levels, automatic, 2, ambient::size_class_untracked(root));
    ASSERT_EQ(mounted.mode, 0);

    std::vector<std::uint8_t> applied;
    with_owner(owner, [&] {
        nav_sidebar::create_layout_effect(root, root, levels, automatic, 2, mounted.mode,
                                          [&](std::uint8_t mode) { applied.push_back(mode); });
    });
    EXPECT_TRUE(applied.empty()) << "the first run changes nothing";

    for (const auto& size : {medium, compact, compact, expanded, large}) {
        ambient::update_size_class(root, *size);
        drain_effects();
    }
    EXPECT_THAT(applied, ElementsAre(1, 0));
    EXPECT_THAT(sent_presentations(root), ElementsAre(1, 0)) << "each change is announced before it is applied";
}

} // namespace
} // namespace kuv::testing
