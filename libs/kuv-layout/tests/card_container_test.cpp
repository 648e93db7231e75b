/*
 * Runs whole layout passes over a headless tree and checks the frames that come out, for a stack
 * of labels and for a card mounted over a scrim. Each test builds nodes, sets natural sizes or the
 * window size, calls tree::relayout and only then reads frames. Frames are relative to the parent,
 * so content that fills its card starts at 0, 0. The card test reuses one root for all its windows
 * and detaches what it mounted after each.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/card_container.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/spec/container_props.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

// A label mounted as content; it records its node.
class LabelPiece final : public AnyPiece {
public:
    // Keeps a reference, so the variable must outlive the piece; it is written when mount runs and
    // not before.
    explicit LabelPiece(NodeId& mounted) : m_mounted(mounted) {}
    NodeId mount(NodeId parent) && override { return m_mounted = create_child(parent, "kuv.label", AnyValue{}); }

private:
    NodeId& m_mounted;
};

class LayoutPassTest : public CoreTest {
protected:
    std::optional<Rect> frame(NodeId node) { return tree::frame(node); }
    // Dereferences without a check, so the node must exist and hold ContainerProps.
    const ContainerProps& props(NodeId node) { return *headless->node(node)->props.get<ContainerProps>(); }
};

TEST_F(LayoutPassTest, DelegatesPlaceTheTreeThroughItsSubviews) {
    const NodeId stack = create_layout_child(root, std::make_shared<StackLayout>(8, StackAlignment::Centre, false));
    std::vector<NodeId> rows;
    for (double height : {10.0, 20.0, 30.0}) {
        rows.push_back(create_child(stack, "kuv.label", AnyValue{}));
        // Widths are 20, 40 and 60, so the widest row sets the stack's width and centring puts the
        // others at (60 - 20) / 2 = 20 and (60 - 40) / 2 = 10.
        headless->set_natural_size(rows.back(), {height * 2, height});
    }
    std::vector<Size> sizes;
    layout::set_node_layout(stack, std::make_shared<const layout::SizeCallback>(
                                       [&](double width, double height) { sizes.push_back({width, height}); }));
    tree::relayout();
    // The height is 10 + 20 + 30 plus two gaps of 8.
    EXPECT_EQ(frame(stack), (Rect{0, 0, 60, 76})) << "the window root places its child at its measured size";
    EXPECT_EQ(frame(rows[0]), (Rect{20, 0, 20, 10}));
    EXPECT_EQ(frame(rows[1]), (Rect{10, 18, 40, 20}));
    EXPECT_EQ(frame(rows[2]), (Rect{0, 46, 60, 30}));
    EXPECT_THAT(sizes, ElementsAre(Size{60, 76}));
    // The stored callback refers to the local vector, so it is dropped before that vector goes out
    // of scope.
    layout::forget_node(stack);
}

TEST_F(LayoutPassTest, ACardIsCentredOverItsScrim) {
    struct Case {
        Size window;
        bool large;
        Rect card;
    };
    // In 1000x700 the regular card is 640 wide and stands at (1000 - 640) / 2 = 180, and the large
    // one leaves 20 on both sides, 1000 - 40 = 960. Both leave 40 above and below, 700 - 80 = 620.
    // In 300x300 the card takes the whole window without margins.
    const Case cases[] = {
        {{1000, 700}, false, {180, 40, 640, 620}},
        {{1000, 700}, true, {20, 40, 960, 620}},
        {{300, 300}, false, {0, 0, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window.width << "x" << c.window.height << (c.large ? " large" : ""));
        tree::resize_window(root, c.window.width, c.window.height);
        NodeId content;
        const NodeId outer = mount_container(std::make_unique<LabelPiece>(content), c.large, root);
        tree::relayout();
        const auto& children = headless->node(outer)->children;
        // Has to stop the test on failure, because the next lines index both children.
        ASSERT_EQ(children.size(), 2u);
        const NodeId scrim = children[0];
        const NodeId card = children[1];
        EXPECT_THAT(headless->node(card)->children, ElementsAre(content));
        EXPECT_EQ(frame(outer), (Rect{0, 0, c.window.width, c.window.height}));
        EXPECT_EQ(frame(scrim), (Rect{0, 0, c.window.width, c.window.height}));
        EXPECT_EQ(frame(card), c.card);
        EXPECT_EQ(frame(content), (Rect{0, 0, c.card.width, c.card.height}));
        EXPECT_EQ(props(outer), ContainerProps{});
        EXPECT_EQ(props(scrim).fill, Fill{Color::literal(Rgba{0, 0, 0, 0.32})});
        EXPECT_EQ(props(scrim).surface, 2);
        EXPECT_FALSE(props(scrim).clip);
        EXPECT_EQ(props(card).corner_radius, 12);
        EXPECT_EQ(props(card).corners, 15);
        EXPECT_EQ(props(card).surface, 1);
        EXPECT_TRUE(props(card).clip);
        const auto& traits = headless->node(card)->traits;
        EXPECT_TRUE(traits.fill_width && traits.fill_height);
        // Without this the outer node would still hang under the shared root when the next window
        // size is mounted.
        with_tree([&](Tree& tree) { tree.detach(outer); });
    }
}

} // namespace
} // namespace kuv::testing
