/*
 * Checks how layouts that wrap children size themselves and where they put those children. The
 * tests run against a FakeSubview: a fixed child keeps the size it was added with, while a
 * flexible one takes the lengths proposed to it and falls back to its own size on an axis with no
 * proposal. Measuring is checked by the returned size, placing by the rectangles the fake records
 * per child and, for scroll content, by the content size it records. A later placing replaces a
 * child's earlier rectangle, so an expectation must directly follow the call it checks. Four
 * insets read top, left, bottom, right.
 */
#include "fake_subview.hpp"

#include <kuv/layout/wrapper_layouts.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace kuv::testing {
namespace {

TEST(WrapperLayouts, PaddingWithoutAChildIsItsInsets) {
    FakeSubview subviews;
    EXPECT_EQ(PaddingLayout({1, 2, 3, 4}).measure(subviews, {}, {100, 100}), (Size{6, 4}));
    const std::vector children{subviews.add_flexible_size({10, 10})};
    const PaddingLayout padding({1, 2, 3, 4});
    // The child is offered 100 - 6 = 94 across and no height, so it answers 94 by 10; adding the
    // insets back gives 100 by 14.
    EXPECT_EQ(padding.measure(subviews, children, {100, std::nullopt}), (Size{100, 14}));
    padding.place(subviews, children, {0, 0, 50, 50});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{2, 1, 44, 46}));
}

// The child is measured in the node's size less the insets (never below 0)
// and keeps the size it answers there, however much room the node has.
TEST(WrapperLayouts, PaddingPlacesItsChildAtItsMeasuredSizeInsideTheInsets) {
    struct Case {
        const char* name;
        bool flexible;
        Rect bounds;
        Proposal asked;
        Rect placed;
    };
    // With insets of 6 across and 4 down, a 50 by 50 node asks its child for 44 by 46. The 5 by 3
    // node would ask for -1 by -1, which becomes 0 by 0, yet the child still starts at (2, 1).
    // Bounds that start at (7, 9) shift the child to (9, 10), so the node's origin is added to the
    // insets.
    const Case cases[] = {
        {"a fixed child in a node stretched past it", false, {0, 0, 50, 50}, {44.0, 46.0}, {2, 1, 10, 10}},
        {"a child that takes its proposal", true, {0, 0, 50, 50}, {44.0, 46.0}, {2, 1, 44, 46}},
        {"a node smaller than its insets", true, {0, 0, 5, 3}, {0.0, 0.0}, {2, 1, 0, 0}},
        {"a node away from its origin", false, {7, 9, 50, 50}, {44.0, 46.0}, {9, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        FakeSubview subviews;
        const std::vector children{c.flexible ? subviews.add_flexible_size({10, 10}) : subviews.add({10, 10})};
        PaddingLayout({1, 2, 3, 4}).place(subviews, children, c.bounds);
        // Calling back() on an empty list is undefined, so a layout that never measured its child
        // has to end the test here.
        ASSERT_FALSE(subviews.measured.empty()) << c.name;
        EXPECT_EQ(subviews.measured.back().second, c.asked) << c.name;
        EXPECT_EQ(subviews.placed.at(children[0]), c.placed) << c.name;
    }
}

TEST(WrapperLayouts, AlignNeverGivesANegativeOffset) {
    FakeSubview subviews;
    const std::vector children{subviews.add({40, 80})};
    // Across, the child takes the whole slack: 100 - 40 = 60. Down, it is taller than the node and
    // the slack is 50 - 80 = -30, which is held at 0, so the child overflows at the bottom and its
    // top stays in view.
    AlignLayout(8).place(subviews, children, {0, 0, 100, 50});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{60, 0, 40, 80}));
    // Here both axes have room and the slack is halved: (100 - 40) / 2 = 30 and (100 - 80) / 2 =
    // 10.
    AlignLayout(4).place(subviews, children, {0, 0, 100, 100});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{30, 10, 40, 80}));
}

TEST(WrapperLayouts, OverlayFirstChildOnlyAndNegativeOffsets) {
    FakeSubview subviews;
    const std::vector children{subviews.add({10, 10}), subviews.add({200, 30})};
    // With true the first child alone sets the size; with false the larger second child counts
    // too.
    EXPECT_EQ(OverlayLayout(true, 4).measure(subviews, children, {}), (Size{10, 10}));
    EXPECT_EQ(OverlayLayout(false, 4).measure(subviews, children, {}), (Size{200, 30}));
    // Unlike the align layout, an overlay lets a centred child stick out on both sides: (100 -
    // 200) / 2 = -50 across, (100 - 30) / 2 = 35 down.
    OverlayLayout(false, 4).place(subviews, children, {0, 0, 100, 100});
    EXPECT_EQ(subviews.placed.at(children[1]), (Rect{-50, 35, 200, 30}));
}

TEST(WrapperLayouts, FillAndFrame) {
    FakeSubview subviews;
    const std::vector children{subviews.add({10, 20})};
    // Only the filling axis takes the offer; the other keeps the child's 20, both when measured
    // and when placed in a node 100 high.
    EXPECT_EQ(FillLayout(true, false).measure(subviews, children, {100, 100}), (Size{100, 20}));
    FillLayout(true, false).place(subviews, children, {0, 0, 100, 100});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 0, 100, 20}));
    EXPECT_EQ(FrameLayout({30, 40}).measure(subviews, children, {500, 500}), (Size{30, 40}));
    // An axis without a fixed length follows the child, or is 0 when there is no child, as the
    // next line shows.
    EXPECT_EQ(FrameLayout({30, std::nullopt}).measure(subviews, children, {}), (Size{30, 20}));
    EXPECT_EQ(FrameLayout({std::nullopt, 5}).measure(subviews, {}, {}), (Size{0, 5}));
}

// Without a child, or with one that answers no number, a filling axis
// answers what it was offered.
TEST(WrapperLayouts, FillAnswersItsOfferForNoChildOrALengthThatIsNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<Size> child;
        Proposal proposal;
        Size answer;
    };
    // The offer is a lower bound for the filling width, not a cap: a child 300 wide keeps its 300
    // against an offer of 100. The height does not fill, so without a child it is 0 even though 50
    // was offered.
    const Case cases[] = {
        {"no child", std::nullopt, {100.0, 50.0}, {100, 0}},
        {"no child and no offer", std::nullopt, {}, {0, 0}},
        {"a child of no width", Size{nan, 20}, {100.0, 50.0}, {100, 20}},
        {"a child wider than the offer", Size{300, 20}, {100.0, 50.0}, {300, 20}},
    };
    for (const Case& c : cases) {
        FakeSubview subviews;
        std::vector<NodeId> children;
        // The cases without a child leave the list empty, which is a different path from a child
        // that answers NaN.
        if (c.child) children.push_back(subviews.add(*c.child));
        EXPECT_EQ(FillLayout(true, false).measure(subviews, children, c.proposal), c.answer) << c.name;
    }
}

TEST(WrapperLayouts, SizeLimits) {
    FakeSubview subviews;
    const std::vector children{subviews.add_flexible_size({50, 20})};
    // The flexible child would take all of the 200 offered, so the limit of 80 decides the width.
    EXPECT_EQ(SizeLimitLayout(SizeLimit::MaxWidth, 80).measure(subviews, children, {200, std::nullopt}),
              (Size{80, 20}));
    // Nothing is proposed, so the child answers its own 50 and the minimum raises that to 80; the
    // minimum holds without a child as well.
    EXPECT_EQ(SizeLimitLayout(SizeLimit::MinWidth, 80).measure(subviews, children, {}), (Size{80, 20}));
    EXPECT_EQ(SizeLimitLayout(SizeLimit::MinWidth, 80).measure(subviews, {}, {}), (Size{80, 0}));
    EXPECT_EQ(SizeLimitLayout(SizeLimit::MinHeight, 30).measure(subviews, children, {}), (Size{50, 30}));
    // The minimum also wins over the bounds when placing: the child gets a height of 30 in a node
    // only 10 high and overflows it.
    SizeLimitLayout(SizeLimit::MinHeight, 30).place(subviews, children, {0, 0, 100, 10});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 0, 100, 30}));
}

TEST(WrapperLayouts, AContextMenuHostGivesThePieceItsBoundsAndLaterChildrenNoRoom) {
    FakeSubview subviews;
    const ContextMenuLayout host;
    EXPECT_EQ(host.measure(subviews, {}, {100, 100}), (Size{}));
    EXPECT_EQ(host.baseline(subviews, {}, 100, 100), std::nullopt);
    const std::vector children{subviews.add({40, 20}, {}, 15.0), subviews.add({300, 200})};
    EXPECT_EQ(host.measure(subviews, children, {}), (Size{40, 20})) << "the popup never sizes the host";
    // The bounds start at (5, 5), but the first child is expected at (0, 0) with the full 120 by
    // 30, so only the size of the bounds reaches it.
    host.place(subviews, children, {5, 5, 120, 30});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 0, 120, 30}));
    EXPECT_EQ(subviews.placed.at(children[1]), (Rect{}));
    // The first child's baseline comes through unchanged, although the host is 30 high and the
    // child measured 20.
    EXPECT_EQ(host.baseline(subviews, children, 120, 30), 15.0);
}

TEST(WrapperLayouts, AspectRatio) {
    FakeSubview subviews;
    const AspectRatioLayout ratio(2);
    // The ratio is width over height. From 100 by 100 the width decides and gives 100 / 2 = 50
    // down; with only a height of 30, the width is 30 * 2 = 60; in 100 by 10 the height is the
    // tighter limit, giving 20 by 10.
    EXPECT_EQ(ratio.measure(subviews, {}, {100, 100}), (Size{100, 50}));
    EXPECT_EQ(ratio.measure(subviews, {}, {std::nullopt, 30}), (Size{60, 30}));
    EXPECT_EQ(ratio.measure(subviews, {}, {100, 10}), (Size{20, 10}));
}

TEST(WrapperLayouts, ListCellInsetsAndPlainRows) {
    FakeSubview subviews;
    LayoutTraits plain;
    plain.plain_row = true;
    const NodeId plain_row = subviews.add_flexible_size({20, 10}, plain);
    // The plain row sits two levels below the cell's direct child, so the cell has to look down
    // the chain of single children to find the trait. It then drops the insets above and below and
    // the minimum height, and keeps 16 + 16 = 32 at the sides.
    const std::vector chain{subviews.add({0, 0}, {}, std::nullopt, {subviews.add({0, 0}, {}, std::nullopt, {plain_row})})};
    const ListCellLayout cell({8, 16, 8, 16}, 44);
    // The chain's top node measures (0, 0); only the effective insets count.
    EXPECT_EQ(cell.measure(subviews, chain, {}), (Size{32, 0}));
    const std::vector plain_child{subviews.add({20, 10})};
    // An ordinary child gets all the insets: 20 + 32 = 52 across, and 10 + 16 = 26 down, raised to
    // the minimum of 44.
    EXPECT_EQ(cell.measure(subviews, plain_child, {}), (Size{52, 44}));

    const std::vector child{subviews.add({20, 10})};
    cell.place(subviews, child, {0, 0, 100, 60});
    // Across, the child is stretched to 100 - 32 = 68. Down, it keeps its 10 and is centred in the
    // 60 - 16 = 44 left between the insets: 8 + (44 - 10) / 2 = 25.
    EXPECT_EQ(subviews.placed.at(child[0]), (Rect{16, 25, 68, 10})) << "centred inside the insets";
}

TEST(WrapperLayouts, ScrollContentAsLongAsItsViewport) {
    FakeSubview subviews;
    const std::vector children{subviews.add_flexible_size({50, 100})};
    // The child's own 100 plus the insets would fill only 120 of the 500, so it is stretched to
    // 500 - 20 = 480 and the content ends level with the viewport.
    ScrollContentLayout(Insets{10, 0, 10, 0}, false).place(subviews, children, {0, 0, 200, 500});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 10, 200, 480}));
    EXPECT_EQ(subviews.content, (Size{200, 500}));
}

TEST(WrapperLayouts, ScrollContentMakesRoomForTheScrollBar) {
    FakeSubview subviews;
    subviews.scroll_bar = 12;
    const std::vector children{subviews.add_flexible_size({50, 900})};
    // A child 900 long does not fit in 500, so the bar's 12 comes off the width for both the child
    // and the content: 200 - 12 = 188.
    ScrollContentLayout(Insets{}, false).place(subviews, children, {0, 0, 200, 500});
    EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 0, 188, 900}));
    EXPECT_EQ(subviews.content, (Size{188, 900}));
}

// Whatever its bounds, a stored-size layout gives every child the size in
// its cell, and places nothing while the cell is empty; it takes no room.
TEST(WrapperLayouts, StoredSizeGivesEveryChildTheStoredSize) {
    FakeSubview subviews;
    const std::vector children{subviews.add({30, 80}), subviews.add({500, 500})};
    // The layout shares this cell and reads it on each placing, so a size stored after the layout
    // was built takes effect the next time it places.
    auto size = std::make_shared<std::optional<Size>>();
    const StoredSizeLayout stored(size);
    stored.place(subviews, children, {0, 0, 100, 100});
    EXPECT_TRUE(subviews.placed.empty());
    *size = Size{400, 300};
    // Empty bounds show that the size comes from the cell alone.
    stored.place(subviews, children, {});
    for (NodeId child : children) EXPECT_EQ(subviews.placed.at(child), (Rect{0, 0, 400, 300}));
    EXPECT_EQ(stored.measure(subviews, children, {100, 100}), (Size{}));
}

TEST(CardLayout, CentredWithinItsLimits) {
    struct Case {
        Size window;
        bool large;
        Rect card;
    };
    // The card is centred: 640 wide in 1000 leaves 180 on each side, and 960 leaves 20. Both cards
    // are 620 high in a window of 700, with 40 above and below. The 300 by 300 window is filled to
    // its edges, with no margin kept.
    for (const Case c : {Case{{1000, 700}, false, {180, 40, 640, 620}}, Case{{1000, 700}, true, {20, 40, 960, 620}},
                         Case{{300, 300}, false, {0, 0, 300, 300}}}) {
        SCOPED_TRACE(::testing::Message() << c.window.width << " large " << c.large);
        FakeSubview subviews;
        const std::vector children{subviews.add({0, 0}), subviews.add({0, 0})};
        CardLayout(c.large).place(subviews, children, {0, 0, c.window.width, c.window.height});
        // The first child covers the whole window whatever size the card has; only the second is
        // held to the card's limits.
        EXPECT_EQ(subviews.placed.at(children[0]), (Rect{0, 0, c.window.width, c.window.height}));
        EXPECT_EQ(subviews.placed.at(children[1]), c.card);
    }
}

} // namespace
} // namespace kuv::testing
