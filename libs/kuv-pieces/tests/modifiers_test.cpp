/*
 * Mounts small labels through chains of modifiers and checks the nodes, traits and sizes that come
 * out. A wrapper adds a node around the piece, while an id goes to the piece's own node, so tests
 * walk first children to get from the outer node to the leaf. Sizes are checked by giving the leaf
 * a natural size, laying the tree out and reading frames. The reactive tests set a signal, drain
 * the effects and count the "mark_needs_layout" entries in the tree's record, which is cleared
 * first so that earlier work is not counted.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/wrapper_layouts.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace kuv::testing {
namespace {

using ModifiersTest = CoreTest;

// The chain of first children from `node` down to the leaf.
std::vector<NodeId> chain(NodeId node) {
    std::vector<NodeId> nodes{node};
    while (auto child = tree::first_child(nodes.back())) nodes.push_back(*child);
    return nodes;
}

// The chain reads from the inside out: padding is applied first and sits next to the label, fill
// comes second and is the outer node. From the outside the nodes are therefore fill, padding,
// label. The id is written last but still lands on the label, and one link operation is recorded
// for it.
TEST_F(ModifiersTest, TheFirstWrapperIsNearestThePieceAndTheIdSitsOnItsOwnNode) {
    const NodeId outer = mount_piece(label("Inbox") | padding(8.0) | fill(FillAxis::Both) | id("inbox.title"), root);

    const auto nodes = chain(outer);
    ASSERT_EQ(nodes.size(), 3U);
    EXPECT_NE(dynamic_cast<const FillLayout*>(headless->node(nodes[0])->delegate.get()), nullptr);
    EXPECT_NE(dynamic_cast<const PaddingLayout*>(headless->node(nodes[1])->delegate.get()), nullptr);
    EXPECT_EQ(tree::node_kind(nodes[2]), "kuv.label");
    EXPECT_EQ(headless->node(nodes[2])->element_id, "inbox.title");
    EXPECT_EQ(tree::find_by_element_id("inbox.title"), nodes[2]);
    EXPECT_EQ(std::ranges::count(record->operations, "link_id_host"), 1);
}

TEST_F(ModifiersTest, APieceWithoutWrappersIsItsOwnNodeAndLinksNothing) {
    // Clearing the record leaves just the operations of the mount below to be counted.
    record->operations.clear();
    const NodeId node = mount_piece(label("x") | id("plain"), root);
    EXPECT_EQ(tree::node_kind(node), "kuv.label");
    EXPECT_EQ(headless->node(node)->element_id, "plain");
    EXPECT_EQ(std::ranges::count(record->operations, "link_id_host"), 0);
}

// The axis decides which fill flags are set; the weight is 1.0 for each of the three axes.
TEST_F(ModifiersTest, FillAxesSetTheirFlagsAndWeight) {
    struct Case {
        FillAxis axis;
        bool width, height;
    };
    for (const Case& c : {Case{FillAxis::Horizontal, true, false}, Case{FillAxis::Vertical, false, true},
                          Case{FillAxis::Both, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.axis));
        const auto& traits = headless->node(mount_piece(label("x") | fill(c.axis), root))->traits;
        EXPECT_EQ(traits.fill_width, c.width);
        EXPECT_EQ(traits.fill_height, c.height);
        EXPECT_EQ(traits.weight, 1.0);
    }
}

// The wrappers lay out through the layout library's delegates: measured
// against a leaf of natural size 50 x 20.
TEST_F(ModifiersTest, WrappersMeasureAsTheirRecordsSay) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Wrapper>()> make;
        Size size;
    };
    // Padding adds to the natural 50 x 20 on both sides: step 4 adds 24 per side, giving 50 + 48 =
    // 98 and 20 + 48 = 68. The first and third insets count for the height (20 + 1 + 3 = 24), the
    // second and fourth for the width (50 + 2 + 4 = 56). A minimum that is negative or not a
    // number leaves the natural height alone, while an infinite frame length is laid out as 0.
    const std::vector<Case> cases{
        {"padding step 4", [] { return padding(SpacingStep::S4); }, {98, 68}},
        {"padding 10", [] { return padding(10.0); }, {70, 40}},
        {"padding insets", [] { return padding(Insets{1, 2, 3, 4}); }, {56, 24}},
        {"frame", [] { return frame(105, 64); }, {105, 64}},
        {"width", [] { return width(300); }, {300, 20}},
        {"min width", [] { return min_width(80); }, {80, 20}},
        {"min height", [] { return min_height(30); }, {50, 30}},
        {"min height not a number", [] { return min_height(std::nan("")); }, {50, 20}},
        {"min height below none", [] { return min_height(-5); }, {50, 20}},
        {"max width", [] { return max_width(30); }, {30, 20}},
        {"frame of infinite width", [] { return frame(std::numeric_limits<double>::infinity(), 64); }, {0, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeId outer = mount_piece(label("x") | c.make(), root);
        // Each case makes one wrapper, so the first child of the outer node is the label itself.
        headless->set_natural_size(*tree::first_child(outer), {50, 20});
        tree::relayout();
        ASSERT_TRUE(tree::frame(outer));
        EXPECT_EQ(tree::frame(outer)->width, c.size.width);
        EXPECT_EQ(tree::frame(outer)->height, c.size.height);
        // Without the detach the next case would be mounted beside this one and would not be the
        // first child of the root, which is the child that gets laid out.
        tree::detach(outer);
    }
}

// Only a frame of two constant lengths is fixed in size, so measures inside
// it stop there.
TEST_F(ModifiersTest, OnlyAFrameOfTwoConstantsIsALayoutBoundary) {
    const auto length = create_signal(owner, 40.0);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Wrapper>()> make;
        bool boundary;
    };
    // What counts is whether both lengths are present and constant, not how they are passed: a
    // `Reactive<double>` made from a number is still constant, whereas one made from a function
    // that reads a signal is not, even if its partner is.
    const std::vector<Case> cases{
        {"two numbers", [] { return frame(105, 64); }, true},
        {"two constant sources", [] { return frame(Reactive<double>(105.0), Reactive<double>(64.0)); }, true},
        {"a followed length", [length] { return frame(Reactive<double>(105.0), [length] { return length.get(); }); }, false},
        {"one absent length", [] { return optional_frame(std::optional(105.0), std::optional<double>()); }, false},
        {"a width alone", [] { return width(300); }, false},
        {"padding", [] { return padding(10.0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeId outer = mount_piece(label("x") | c.make(), root);
        EXPECT_EQ(headless->node(outer)->layout_boundary, c.boundary);
        tree::detach(outer);
    }
}

// The order of the children matters to the users of the container: index 0 is the base that gives
// it its size, index 1 the piece laid over it.
TEST_F(ModifiersTest, AnOverlayMountsItsSecondPieceAfterTheInnerOne) {
    const NodeId outer = mount_piece(label("base") | overlay(erase(label("badge")), Alignment::TopTrailing), root);
    ASSERT_EQ(tree::child_count(outer), 2U);
    EXPECT_EQ(headless->node(headless->node(outer)->children[0])->props.get<LabelProps>()->text, "base");
    EXPECT_EQ(headless->node(headless->node(outer)->children[1])->props.get<LabelProps>()->text, "badge");
}

TEST_F(ModifiersTest, TheBasePieceSizesAnOverlayAndTheOverlayMayReachPastIt) {
    struct Case {
        Alignment alignment;
        Size badge;
        Rect placed;
    };
    // The container is 50 x 20 in both cases, as the base is. Centring a badge of 80 x 40 gives
    // (50 - 80) / 2 = -15 and (20 - 40) / 2 = -10, so it sticks out on all sides. At the bottom
    // trailing corner a badge of 10 x 10 starts at 50 - 10 = 40 and 20 - 10 = 10.
    for (const Case& c : {Case{Alignment::Centre, {80, 40}, {-15, -10, 80, 40}},
                          Case{Alignment::BottomTrailing, {10, 10}, {40, 10, 10, 10}}}) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        // A root window per case makes the mounted piece its window's first child, so the earlier
        // case needs no detaching.
        const NodeId window = with_tree([](Tree& tree) { return static_cast<HeadlessTree&>(tree).add_root_window(); });
        const NodeId outer =
            mount_piece(label("base") | overlay(erase(label("badge")), c.alignment) | align(Alignment::TopLeading), window);
        // The node returned by the mount belongs to the align wrapper; the overlay's container is
        // the child inside it.
        const NodeId container = *tree::first_child(outer);
        headless->set_natural_size(headless->node(container)->children[0], {50, 20});
        headless->set_natural_size(headless->node(container)->children[1], c.badge);
        tree::relayout();
        EXPECT_EQ(tree::frame(container)->width, 50);
        EXPECT_EQ(tree::frame(container)->height, 20);
        EXPECT_EQ(*tree::frame(headless->node(container)->children[1]), c.placed);
    }
}

} // namespace
} // namespace kuv::testing

namespace kuv::testing {
namespace {

// Padding sits inside the minimum height, so the limit applies to the padded size. At first the
// width is 50 + 2 + 2 = 54, and the height of 20 + 2 + 2 = 24 is raised to the minimum of 40.
TEST_F(ModifiersTest, ReactiveLayoutValuesRelayoutOnlyWhenTheyChange) {
    auto inset = create_signal(owner, 2.0);
    auto widest = create_signal(owner, 40.0);
    const NodeId outer = with_owner(owner, [&] {
        return mount_piece(label("x") | padding(Reactive<Insets>([inset] {
                               const double v = inset.get();
                               return Insets{v, v, v, v};
                           })) | min_height([widest] { return widest.get(); }),
                           root);
    });
    const NodeId padded = *tree::first_child(outer);
    headless->set_natural_size(*tree::first_child(padded), {50, 20});
    tree::relayout();
    EXPECT_EQ(tree::frame(padded)->width, 54);
    EXPECT_EQ(tree::frame(outer)->height, 40);

    record->operations.clear();
    // Writing the value that is already there must not ask for a layout, even after the effects
    // have been drained.
    inset.set(2.0);
    drain_effects();
    EXPECT_EQ(std::ranges::count(record->operations, "mark_needs_layout"), 0);

    // The height stays at 40 but for another reason: the padding now gives 20 + 10 + 10 = 40 and
    // the minimum no longer adds anything. The width shows the new inset, 50 + 10 + 10 = 70.
    inset.set(10.0);
    widest.set(-5.0);
    drain_effects();
    tree::relayout();
    EXPECT_EQ(tree::frame(padded)->width, 70);
    EXPECT_EQ(tree::frame(outer)->height, 40) << "a negative minimum height counts as 0";

    record->operations.clear();
    widest.set(-3.0);
    drain_effects();
    EXPECT_EQ(std::ranges::count(record->operations, "mark_needs_layout"), 1)
        << "the value as given is compared, not the 0 it is stored as";
}

// A limit whose value changes while the piece inside it mounts (the piece
// sets it) still reaches the layout: its effect starts from the value the
// layout was made with, not from a second read after the change.
TEST_F(ModifiersTest, ALimitChangedWhileItsPieceMountsIsApplied) {
    // Changes the limit from inside its own mount, which runs while the wrapper around it is being
    // mounted, and then mounts a plain label in its place.
    struct SettingPiece final : AnyPiece {
        explicit SettingPiece(Signal<double> tallest) : tallest(tallest) {}
        Signal<double> tallest;
        NodeId mount(NodeId parent) && override {
            tallest.set(30.0);
            return mount_piece(label("x"), parent);
        }
    };
    auto tallest = create_signal(owner, 10.0);
    const NodeId outer = with_owner(owner, [&] {
        // The wrapper is applied by hand to get a boxed piece. Both `wrap` and `mount` are called
        // on rvalues, so the wrapper and the box are used up and must not be touched afterwards.
        AnyPieceBox limited = std::move(*min_height([tallest] { return tallest.get(); }))
                                  .wrap(std::make_unique<SettingPiece>(tallest));
        return std::move(*limited).mount(root);
    });
    drain_effects();
    // With a natural height of 20, the old limit of 10 would leave the height at 20, so a result
    // of 30 can come from the new limit alone.
    headless->set_natural_size(*tree::first_child(outer), {50, 20});
    tree::relayout();
    EXPECT_EQ(tree::frame(outer)->height, 30) << "the value set during the mount is the limit";
}

// A frame's dimensions are compared as they are laid out: any length that is
// not finite and above 0 is 0.
TEST_F(ModifiersTest, AReactiveFrameRelayoutsOnlyWhenItsLaidOutSizeChanges) {
    // Not a number is never equal to itself, so comparing the widths as given would ask for a
    // layout at this step although the frame stays 0 wide.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto wide = create_signal(owner, -5.0);
    const NodeId framed =
        with_owner(owner, [&] { return mount_piece(label("x") | frame([wide] { return wide.get(); }, 10.0), root); });
    struct Step {
        double width;
        long marks;
    };
    // The steps build on each other, so their order matters. The width starts at -5, laid out as
    // 0; -3, not a number and 0 are laid out as 0 too and mark nothing. The change to 30 marks
    // once, and 30 again marks nothing. This differs from the minimum height above, where going
    // from -5 to -3 does mark.
    for (const Step& step : {Step{-3.0, 0}, Step{nan, 0}, Step{0.0, 0}, Step{30.0, 1}, Step{30.0, 0}}) {
        SCOPED_TRACE(step.width);
        record->operations.clear();
        wide.set(step.width);
        drain_effects();
        EXPECT_EQ(std::ranges::count(record->operations, "mark_needs_layout"), step.marks);
    }
    tree::relayout();
    EXPECT_EQ(tree::frame(framed)->width, 30);
}

} // namespace
} // namespace kuv::testing
