/*
 * Checks how a decoration becomes container props: which radius and clipping come out for a given
 * size, and when a mounted node is sent new props. The first test calls resolve_decoration
 * directly. The others wrap a label, change its natural size or a signal, run a layout or drain
 * the effects, and look at what was sent to the node. The log of sent props keeps growing during a
 * test, so the expected counts are totals since its start.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/pieces/decoration.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include "sent_updates.hpp"

#include <cmath>

namespace kuv::testing {
namespace {

TEST(ResolveDecoration, ResolvesRadiiAndDecidesClipping) {
    struct Case {
        const char* name;
        CornerRadius radius;
        double width, height;
        double pixels;
        bool clip;
    };
    // A fraction is taken of half the shorter side and limited to 0 through 1: at 100 by 40, 0.5
    // gives 0.5 * 20 = 10, and 2 gives the same 20 as 1. An absolute radius is not cut to the
    // size, so 12 stays 12 at a height of 10. Under Clip::Auto the absolute radii that end at 0
    // leave clipping off, while a fraction turns it on even when it comes to 0.
    const std::vector<Case> cases{
        {"absolute", CornerRadius::absolute(12), 300, 10, 12, true},
        {"negative", CornerRadius::absolute(-3), 100, 40, 0, false},
        {"not a number", CornerRadius::absolute(std::nan("")), 100, 40, 0, false},
        {"half", CornerRadius::fraction(0.5), 100, 40, 10, true},
        {"whole", CornerRadius::fraction(1), 100, 40, 20, true},
        {"beyond whole", CornerRadius::fraction(2), 100, 40, 20, true},
        {"below none", CornerRadius::fraction(-1), 100, 40, 0, true},
        {"before layout", CornerRadius::fraction(0.5), 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContainerProps props = resolve_decoration(Decoration::rounded(c.radius), Clip::Auto, c.width, c.height);
        EXPECT_EQ(props.corner_radius, c.pixels);
        EXPECT_EQ(props.clip, c.clip);
        EXPECT_EQ(props.surface, 255);
    }
    Decoration shadowed = Decoration::rounded(CornerRadius::absolute(8));
    shadowed.shadow = Shadow{Color::literal({}), 0, 2, 4};
    // A shadow makes Clip::Auto leave clipping off despite the radius of 8; Clip::Always overrules
    // that.
    EXPECT_FALSE(resolve_decoration(shadowed, Clip::Auto, 50, 50).clip);
    EXPECT_TRUE(resolve_decoration(shadowed, Clip::Always, 50, 50).clip);

    Decoration gradient;
    gradient.fill = LinearGradient{{{Color::literal({}), 0}, {Color::literal({}), 0.5}, {Color::literal({}), 1}}, 0, 0, 1, 1};
    EXPECT_EQ(std::get<LinearGradient>(resolve_decoration(gradient, Clip::Auto, 1, 1).fill).stops.size(), 3U);
}

class DecorationTest : public CoreTest {
protected:
    std::vector<ContainerProps> sent_props(NodeId node) const { return sent_updates<ContainerProps>(*record, node); }
    // The container takes its size from the label inside, so setting the inner size changes the
    // size that the radius is resolved for.
    void lay_out_at(NodeId inner, Size size) {
        headless->set_natural_size(inner, size);
        tree::relayout();
    }
};

TEST_F(DecorationTest, AFractionRadiusIsResolvedAgainOnlyForSizeChangesAboveAQuarterPoint) {
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(label("x") | decoration(Decoration::rounded(CornerRadius::fraction(0.5))), root);
    });
    EXPECT_EQ(tree::node_kind(node), "kuv.container");
    const NodeId inner = *tree::first_child(node);
    EXPECT_EQ(headless->node(node)->props.get<ContainerProps>()->corner_radius, 0) << "no size before the first layout";

    lay_out_at(inner, {100, 40});
    ASSERT_EQ(sent_props(node).size(), 1U);
    EXPECT_EQ(sent_props(node)[0].corner_radius, 10);
    // Grows by 0.2 and 0.1, both below a quarter point, so nothing is sent.
    lay_out_at(inner, {100.2, 40.1});
    EXPECT_EQ(sent_props(node).size(), 1U);
    // A full point wider than 100, so props are sent again even though the shorter side still
    // gives a radius of 10.
    lay_out_at(inner, {101, 40});
    EXPECT_EQ(sent_props(node).size(), 2U);
}

TEST_F(DecorationTest, AFixedAbsoluteDecorationNeverChangesItsProps) {
    const NodeId node = with_owner(owner, [&] { return mount_piece(label("x") | corner_radius(8), root); });
    EXPECT_TRUE(headless->node(node)->props.get<ContainerProps>()->clip);
    lay_out_at(*tree::first_child(node), {100, 40});
    EXPECT_TRUE(sent_props(node).empty());
}

TEST_F(DecorationTest, AComputedDecorationIsSentOnlyWhenItChanges) {
    auto radius = create_signal(owner, 4.0);
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(label("x") | decoration([radius] { return Decoration::rounded(CornerRadius::absolute(radius.get())); }),
                           root);
    });
    EXPECT_TRUE(sent_props(node).empty()) << "the mounted decoration is not sent again";
    // An equal value must not cause a send; the change to 6 afterwards shows that the decoration
    // does follow the signal.
    radius.set(4.0);
    drain_effects();
    EXPECT_TRUE(sent_props(node).empty());
    radius.set(6.0);
    drain_effects();
    ASSERT_EQ(sent_props(node).size(), 1U);
    EXPECT_EQ(sent_props(node)[0].corner_radius, 6);
}

TEST_F(DecorationTest, AComputedAbsoluteRadiusIgnoresSizesUntilItTurnsIntoAFraction) {
    auto fraction = create_signal(owner, false);
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(label("x") | decoration([fraction] {
                               return Decoration::rounded(fraction.get() ? CornerRadius::fraction(0.5) : CornerRadius::absolute(6));
                           }),
                           root);
    });
    const NodeId inner = *tree::first_child(node);
    lay_out_at(inner, {100, 40});
    EXPECT_TRUE(sent_props(node).empty()) << "an absolute radius does not depend on the size";

    // No layout runs between this and the next check, so the size of 100 by 40 must have been kept
    // while the radius was absolute: 0.5 * 20 = 10. At a height of 20 the same fraction then gives
    // 0.5 * 10 = 5.
    fraction.set(true);
    drain_effects();
    ASSERT_EQ(sent_props(node).size(), 1U);
    EXPECT_EQ(sent_props(node)[0].corner_radius, 10) << "resolved for the size laid out before";
    lay_out_at(inner, {100, 20});
    ASSERT_EQ(sent_props(node).size(), 2U);
    EXPECT_EQ(sent_props(node)[1].corner_radius, 5);
}

TEST_F(DecorationTest, AfterItsOwnerGoesADecorationKeepsItsLastProps) {
    const Owner scope = create_child_owner(owner);
    const NodeId node = with_owner(scope, [&] {
        return mount_piece(label("x") | decoration(Decoration::rounded(CornerRadius::fraction(1))), root);
    });
    const NodeId inner = *tree::first_child(node);
    lay_out_at(inner, {100, 40});
    ASSERT_EQ(sent_props(node).size(), 1U);
    dispose_owner(scope);
    EXPECT_EQ(layout::node_layout(node), nullptr);
    // The radius for this size would be 40 instead of 20, so a layout listener still alive after
    // the disposal would show up as a second entry.
    lay_out_at(inner, {200, 80});
    EXPECT_EQ(sent_props(node).size(), 1U);
}

TEST_F(DecorationTest, ABackgroundCarriesItsFillAndFollowsAComputedOne) {
    auto accent = create_signal(owner, false);
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(label("x") | padding(4.0) | background([accent] {
                               return Fill{Color::role(accent.get() ? PaletteRole::Accent : PaletteRole::WindowBackground)};
                           }),
                           root);
    });
    EXPECT_EQ(headless->node(node)->props.get<ContainerProps>()->fill, Fill{Color::role(PaletteRole::WindowBackground)});
    EXPECT_EQ(tree::node_kind(*tree::first_child(node)), "kuv.layout") << "the padding is inside the background";
    accent.set(true);
    drain_effects();
    // The changed fill arrives as one modifier that holds a bare Fill instead of a full
    // ContainerProps.
    ASSERT_EQ(record->modifiers.size(), 1U);
    EXPECT_EQ(*record->modifiers[0].second.get<Fill>(), Fill{Color::role(PaletteRole::Accent)});
}

} // namespace
} // namespace kuv::testing
