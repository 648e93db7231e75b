/*
 * Checks layout delegates one at a time against a fake subview: stacks, flows, card content and
 * the delegates without state, and then the map from nodes to size callbacks. A delegate test adds
 * children, calls measure, place or baseline directly and reads the answer or the frames the fake
 * recorded; place is often called without a measure before it. Children from add keep their size
 * whatever they are offered, while those from add_flexible_size take the offer, so shares and
 * shrinking show only on the latter.
 */
#include "fake_subview.hpp"

#include <kuv/layout/layout.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace kuv::testing {
namespace {

LayoutTraits fill_width(double weight = 0) {
    LayoutTraits traits;
    traits.fill_width = true;
    traits.weight = weight;
    return traits;
}

LayoutTraits spacer() {
    LayoutTraits traits;
    traits.spacer = true;
    return traits;
}

TEST(StackLayout, VerticalFixedChildrenAddUpWithSpacing) {
    FakeSubview subviews;
    // The length is 10 + 20 + 30 plus two gaps of 8, and the width is that of the widest child.
    const std::vector children{subviews.add({5, 10}), subviews.add({5, 20}), subviews.add({5, 30})};
    const StackLayout stack(8, StackAlignment::Start, false);
    EXPECT_EQ(stack.measure(subviews, children, {}), (Size{5, 76}));
}

TEST(StackLayout, FlexibleChildrenShareTheFreeLengthByWeight) {
    FakeSubview subviews;
    // The fixed child leaves 60 of 100, which weights 1 and 3 split into 15 and 45. The two
    // sharing children must be flexible: fixed ones would answer a width of 0 whatever their
    // share.
    const std::vector children{subviews.add({40, 10}), subviews.add_flexible_size({0, 10}, fill_width(1)),
                               subviews.add_flexible_size({0, 10}, fill_width(3))};
    const StackLayout stack(0, StackAlignment::Start, true);
    stack.place(subviews, children, {0, 0, 100, 10});
    EXPECT_EQ(subviews.placed.at(children[1]), (Rect{40, 0, 15, 10}));
    EXPECT_EQ(subviews.placed.at(children[2]), (Rect{55, 0, 45, 10}));
}

TEST(StackLayout, WeightZeroCountsAsOne) {
    FakeSubview subviews;
    // Both get half of 100. If a weight of 0 were taken literally, the first would get nothing and
    // the second all of it.
    const std::vector children{subviews.add_flexible_size({0, 10}, fill_width(0)),
                               subviews.add_flexible_size({0, 10}, fill_width(1))};
    StackLayout(0, StackAlignment::Start, true).place(subviews, children, {0, 0, 100, 10});
    EXPECT_EQ(subviews.placed.at(children[0]).width, 50);
    EXPECT_EQ(subviews.placed.at(children[1]).width, 50);
}

TEST(StackLayout, SpacersGetNothingWithoutALengthAndTheirShareWithOne) {
    FakeSubview subviews;
    // The spacer's natural 99x99 must show in neither result: its length is 0 without an offer and
    // the remaining 70 with one, and it never raises the height above 10.
    const std::vector children{subviews.add({30, 10}), subviews.add({99, 99}, spacer())};
    const StackLayout stack(0, StackAlignment::Start, true);
    EXPECT_EQ(stack.measure(subviews, children, {}), (Size{30, 10}));
    EXPECT_EQ(stack.measure(subviews, children, {100, std::nullopt}), (Size{100, 10}));
}

TEST(StackLayout, FixedChildrenThatDoNotFitShrinkInChildOrder) {
    FakeSubview subviews;
    // Three children of 40 want 120 but have 60. The first keeps its 40, the second gets the 20
    // that are left and the third gets 0, standing at the very end.
    const std::vector children{subviews.add_flexible_size({5, 40}), subviews.add_flexible_size({5, 40}),
                               subviews.add_flexible_size({5, 40})};
    const StackLayout stack(0, StackAlignment::Start, false);
    stack.place(subviews, children, {0, 0, 5, 60});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 0, 5, 40}));
    EXPECT_EQ(subviews.placed.at(children[1]), (Rect{0, 40, 5, 20}));
    EXPECT_EQ(subviews.placed.at(children[2]), (Rect{0, 60, 5, 0}));
    ASSERT_EQ(subviews.overflows.size(), 0u) << "shrunk children fit";
}

TEST(StackLayout, OverflowIsNoticedOnlyBeyondHalfAPoint) {
    // The children come to 41. Against 40.5 the excess is exactly 0.5 and passes; against 40.4 it
    // is 0.6 and is reported. The notice carries the full length of 41, not the excess.
    for (const auto& [height, noticed] : std::vector<std::pair<double, bool>>{{40.5, false}, {40.4, true}}) {
        SCOPED_TRACE(height);
        FakeSubview subviews;
        // Fixed children that cannot shrink below their size.
        const std::vector children{subviews.add({5, 20}), subviews.add({5, 21})};
        StackLayout(0, StackAlignment::Start, false).place(subviews, children, {0, 0, 5, height});
        EXPECT_EQ(subviews.overflows, noticed ? std::vector<double>{41} : std::vector<double>{});
    }
}

TEST(StackLayout, GroupChildrenTakePartAsTheStacksOwn) {
    FakeSubview subviews;
    const NodeId inner_a = subviews.add({5, 10});
    const NodeId inner_b = subviews.add({5, 20});
    LayoutTraits group;
    group.group = true;
    const NodeId grouped = subviews.add({0, 0}, group, std::nullopt, {inner_a, inner_b});
    const std::vector children{subviews.add({5, 30}), grouped};
    const StackLayout stack(1, StackAlignment::Start, false);
    // Three rows with two gaps of 1: 30 + 10 + 20 + 2 = 62. The members get the same gap among
    // themselves as the stack's other children.
    EXPECT_EQ(stack.measure(subviews, children, {}), (Size{5, 62}));
    stack.place(subviews, children, {0, 0, 5, 62});
    // Stands after 30 + 1 + 10 + 1 = 42.
    EXPECT_EQ(subviews.placed.at(inner_b), (Rect{0, 42, 5, 20}));
    // The group itself gets no frame, only its members do.
    EXPECT_FALSE(subviews.placed.contains(grouped));
}

// A hidden child, alone or inside a group, leaves no gap: the rows after it
// stand where they would without it.
TEST(StackLayout, HiddenChildrenTakeNoRoomAndLeaveNoGap) {
    FakeSubview subviews;
    // The last value of the initialiser is the hidden flag; the empty one before it leaves the
    // natural size in force.
    const NodeId hidden_in_group = subviews.add_child({{5, 10}, {}, {}, {}, {}, true});
    LayoutTraits group;
    group.group = true;
    const NodeId grouped = subviews.add({0, 0}, group, std::nullopt, {hidden_in_group});
    const NodeId hidden = subviews.add_child({{5, 10}, {}, {}, {}, {}, true});
    // Only the first and last child count, with a single gap: 20 + 8 + 30 = 58. A group whose only
    // member is hidden must not add a gap either.
    const std::vector children{subviews.add({5, 20}), hidden, grouped, subviews.add({5, 30})};
    const StackLayout stack(8, StackAlignment::Start, false);
    EXPECT_EQ(stack.measure(subviews, children, {}), (Size{5, 58}));
    stack.place(subviews, children, {0, 0, 5, 58});
    EXPECT_EQ(subviews.placed.at(children[3]), (Rect{0, 28, 5, 30}));
    EXPECT_FALSE(subviews.placed.contains(hidden));
    EXPECT_FALSE(subviews.placed.contains(hidden_in_group));
}

TEST(StackLayout, VerticalBaselineAddsTheChildrenAboveAndSpacing) {
    FakeSubview subviews;
    // The first child has no baseline, so the second one's is used: 20 above it, a gap of 8 and
    // its own 12 make 40.
    const std::vector children{subviews.add({5, 20}), subviews.add({5, 30}, {}, 12.0)};
    EXPECT_EQ(StackLayout(8, StackAlignment::Start, false).baseline(subviews, children, 5, 100), 40.0);
}

TEST(StackLayout, HorizontalBaselineAlignmentLinesUpBaselines) {
    FakeSubview subviews;
    // The baselines 15 and 5 meet at 15, so the second child moves down by 10. The third has none
    // and stands at (22 - 10) / 2 = 6.
    const std::vector children{subviews.add({10, 20}, {}, 15.0), subviews.add({10, 12}, {}, 5.0),
                               subviews.add({10, 10})};
    const StackLayout stack(0, StackAlignment::Baseline, true);
    // Ascent 15 plus the largest descent (12 - 5 = 7).
    EXPECT_EQ(stack.measure(subviews, children, {}), (Size{30, 22}));
    EXPECT_EQ(stack.baseline(subviews, children, 30, 22), 15.0);
    stack.place(subviews, children, {0, 0, 30, 22});
    EXPECT_EQ(subviews.placed.at(children[1]).y, 10);
    EXPECT_EQ(subviews.placed.at(children[2]).y, 6) << "a child without a baseline is centred";
}

// A child of 10 in a height of 40 leaves 30 free, of which start, centre and end put 0, 15 and 30
// above it.
TEST(StackLayout, CrossAlignment) {
    for (const auto& [alignment, y] : std::vector<std::pair<StackAlignment, double>>{
             {StackAlignment::Start, 0}, {StackAlignment::Centre, 15}, {StackAlignment::End, 30}}) {
        SCOPED_TRACE(static_cast<int>(alignment));
        FakeSubview subviews;
        const std::vector children{subviews.add({10, 10})};
        StackLayout(0, alignment, true).place(subviews, children, {0, 0, 50, 40});
        EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, y, 10, 10}));
    }
}

TEST(CardContentLayout, IsAsWideAsOfferedOrItsWiderContent) {
    FakeSubview subviews;
    const std::vector children{subviews.add({200, 20})};
    const CardContentLayout card;
    // Content wider than the offer wins, so the card reports 200 although only 100 was offered.
    EXPECT_EQ(card.measure(subviews, children, {100, std::nullopt}), (Size{200, 20}));
    EXPECT_EQ(card.measure(subviews, children, {300, std::nullopt}), (Size{300, 20}));
    EXPECT_EQ(card.measure(subviews, {}, {}), (Size{0, 0}));
    // The child gets the full width of 300 but keeps its height of 20 in bounds of 50.
    card.place(subviews, children, {0, 0, 300, 50});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 0, 300, 20}));
}

TEST(FlowLayout, WrapsIntoRows) {
    FakeSubview subviews;
    const std::vector children{subviews.add({40, 10}), subviews.add({40, 20}), subviews.add({40, 10})};
    const FlowLayout flow(10, 5, 1, false);
    // Two children and a gap take 90 of 100, and a third would need 140, so it wraps. The height
    // is 20 + 5 + 10 = 35, and the width is the offered 100, not the 90 in use.
    EXPECT_EQ(flow.measure(subviews, children, {100, std::nullopt}), (Size{100, 35}));
    flow.place(subviews, children, {0, 0, 100, 35});
    // The shorter child is centred in its row, which is as tall as its tallest child: (20 - 10) /
    // 2 = 5.
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 5, 40, 10}));
    EXPECT_EQ(subviews.placed.at(children[1]), (Rect{50, 0, 40, 20}));
    EXPECT_EQ(subviews.placed.at(children[2]), (Rect{0, 25, 40, 10}));
}

TEST(FlowLayout, WithoutAWidthAllChildrenShareOneRow) {
    FakeSubview subviews;
    const std::vector children{subviews.add({40, 10}), subviews.add({40, 20})};
    // Only the gap between children counts, 40 + 10 + 40 = 90; with one row the gap between rows
    // never comes in.
    EXPECT_EQ(FlowLayout(10, 5, 0, false).measure(subviews, children, {}), (Size{90, 20}));
}

TEST(FlowLayout, GridColumnsFromTheWidestChild) {
    FakeSubview subviews;
    // Flexible children take the width of their cell, so naturals of 30 and 20 also come out 40
    // wide. The columns use 90 of 100, and the spare 10 stays unused since no child fills.
    const std::vector children{subviews.add_flexible_size({30, 10}), subviews.add_flexible_size({40, 10}),
                               subviews.add_flexible_size({20, 10})};
    const FlowLayout flow(10, 0, 0, true);
    flow.place(subviews, children, {0, 0, 100, 20});
    // floor(110 / 50) = 2 columns of cells 40 wide.
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 0, 40, 10}));
    EXPECT_EQ(subviews.placed.at(children[1]), (Rect{50, 0, 40, 10}));
    EXPECT_EQ(subviews.placed.at(children[2]), (Rect{0, 10, 40, 10}));
}

TEST(FlowLayout, GridFillWidensCellsToTheRow) {
    FakeSubview subviews;
    // One filling child is enough to widen every cell: (100 - 10) / 2 = 45. The check is made on
    // the other child, which asks for no filling itself.
    const std::vector children{subviews.add_flexible_size({40, 10}, fill_width()),
                               subviews.add_flexible_size({40, 10})};
    FlowLayout(10, 0, 0, true).place(subviews, children, {0, 0, 100, 20});
    EXPECT_EQ(subviews.placed.at(children[1]), (Rect{55, 0, 45, 10}));
}

TEST(FlowLayout, RowFillGivesTheFreeSpaceToFillingChildren) {
    FakeSubview subviews;
    // The free room is 100 - 30 - 10 = 60, and the only filling child gets all of it in place of
    // its natural 20.
    const std::vector children{subviews.add_flexible_size({30, 10}),
                               subviews.add_flexible_size({20, 10}, fill_width(0))};
    FlowLayout(10, 0, 0, false).place(subviews, children, {0, 0, 100, 10});
    EXPECT_EQ(subviews.placed.at(children[1]), (Rect{40, 0, 60, 10}));
}

TEST(FlowLayout, ChildWiderThanTheRowStandsAlone) {
    FakeSubview subviews;
    // The child of 150 does not fit beside the first one and leaves no room for the third, so
    // there are three rows of 10. It is placed even though it exceeds the row of 100.
    const std::vector children{subviews.add({10, 10}), subviews.add({150, 10}), subviews.add({10, 10})};
    FlowLayout(0, 0, 0, false).place(subviews, children, {0, 0, 100, 30});
    EXPECT_EQ(subviews.placed.at(children[1]).y, 10);
    EXPECT_EQ(subviews.placed.at(children[2]).y, 20);
}

TEST(StateFreeDelegates, FirstChildLayouts) {
    FakeSubview subviews;
    const NodeId child = subviews.add({30, 80}, {}, 7.0);
    const std::vector children{child};
    EXPECT_EQ(PassThroughDelegate().measure(subviews, {}, {50, 50}), (Size{}));
    EXPECT_EQ(PassThroughDelegate().measure(subviews, children, {}), (Size{30, 80}));

    CentredDelegate().place(subviews, children, {0, 0, 100, 50});
    EXPECT_EQ(subviews.placed.at(child), (Rect{0, 0, 30, 50})) << "never taller than the bounds, never above 0";
    // With room to spare the child keeps its 80 and stands at (100 - 80) / 2 = 10; it is centred
    // vertically only, so x stays 0.
    CentredDelegate().place(subviews, children, {0, 0, 100, 100});
    EXPECT_EQ(subviews.placed.at(child), (Rect{0, 10, 30, 80}));

    // The child is stretched to the bounds instead of keeping its 30x80.
    DecorationDelegate().place(subviews, children, {0, 0, 100, 100});
    EXPECT_EQ(subviews.placed.at(child), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(DecorationDelegate().baseline(subviews, children, 100, 100), 7.0);
}

// The window's content as a pass-through places it; a cover after it is
// placed too, with no size, so that it lays out what it holds.
TEST(StateFreeDelegates, AWindowRootPlacesItsContentAndEveryCoverAfterIt) {
    FakeSubview subviews;
    // The second child is far larger than the window, so the checks would show it if a cover's own
    // size reached the measured size or its frame.
    const std::vector children{subviews.add({30, 80}), subviews.add({500, 500}), subviews.add({20, 20})};
    EXPECT_EQ(WindowRootDelegate().measure(subviews, children, {100, 100}), (Size{30, 80}));
    WindowRootDelegate().place(subviews, children, {0, 0, 100, 100});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 0, 30, 80}));
    EXPECT_EQ(subviews.placed.at(children[1]), Rect{});
    EXPECT_EQ(subviews.placed.at(children[2]), Rect{});
}

TEST(StateFreeDelegates, IntrinsicMeasuresTheNodeAndPlacesNothing) {
    FakeSubview subviews;
    // Differs from the child's 30x80, so the answer shows which of the two was asked.
    subviews.intrinsic = {12, 34};
    const std::vector children{subviews.add({30, 80})};
    EXPECT_EQ(IntrinsicDelegate().measure(subviews, children, {}), (Size{12, 34}));
    IntrinsicDelegate().place(subviews, children, {0, 0, 10, 10});
    EXPECT_TRUE(subviews.placed.empty());
}

TEST(LayoutMap, StoresReplacesAndForgets) {
    on_fresh_thread([] {
        const NodeId node{4, 1};
        // Forgetting a node that has no entry must do nothing, so callers need not check first.
        layout::forget_node(node);
        int calls = 0;
        layout::set_node_layout(node, std::make_shared<const layout::SizeCallback>([&](double, double) { ++calls; }));
        auto replacement = std::make_shared<const layout::SizeCallback>([&](double w, double) { calls += int(w); });
        layout::set_node_layout(node, replacement);
        (*layout::node_layout(node))(10, 0);
        // The callback is called with a width of 10, so 10 shows that the replacement alone ran;
        // the first callback would have added 1.
        EXPECT_EQ(calls, 10);
        layout::forget_node(node);
        // A forgotten node gives a null pointer, so a caller has to test the result before calling
        // it.
        EXPECT_EQ(layout::node_layout(node), nullptr);
    });
}

} // namespace
} // namespace kuv::testing
