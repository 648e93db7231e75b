/*
 * Checks which nodes columns, rows and overflow rows turn into and where they place their
 * children. Each piece gets a root window of its own, so several can be mounted in one test
 * without sharing room. The layout tests give the children natural sizes, run a relayout and
 * compare the frames with sums worked out by hand.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/spec/container_props.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class ContainerTest : public CoreTest {
protected:
    // Mounts the piece in a window of its own, in a frame offering `width`.
    template <class P>
    NodeId mount_in(P piece, std::optional<double> width = std::nullopt) {
        // The cast relies on the fixture's tree being the headless one.
        const NodeId window = with_tree([](Tree& tree) { return static_cast<HeadlessTree&>(tree).add_root_window(); });
        const NodeId frame = with_owner(owner, [&] {
            return mount_piece(modifiable(as_any(std::move(piece))) | optional_frame(width, std::optional<double>()),
                               window);
        });
        // The frame is the outer node and the piece its first child.
        return *tree::first_child(frame);
    }
    std::vector<NodeId> children(NodeId node) const { return headless->node(node)->children; }
    // Sizes go to the children by position, so the list must not be longer than the children. The
    // relayout at the end makes the frames current.
    void size_children(NodeId node, std::vector<Size> sizes) {
        for (std::size_t i = 0; i < sizes.size(); ++i) headless->set_natural_size(children(node)[i], sizes[i]);
        tree::relayout();
    }
    static PieceGroup labels(int count) {
        PieceGroup pieces;
        for (int i = 0; i < count; ++i) pieces.push_back(as_any(label(std::to_string(i))));
        return pieces;
    }
};

TEST_F(ContainerTest, AColumnIsOneUndecoratedContainerWithItsChildrenInOrder) {
    const NodeId node = mount_in(column(group(label("a"), label("b") | padding(4.0)), 10.0));
    EXPECT_EQ(tree::node_kind(node), "kuv.container");
    EXPECT_EQ(*headless->node(node)->props.get<ContainerProps>(), ContainerProps{});
    ASSERT_EQ(children(node).size(), 2U);
    EXPECT_EQ(tree::node_kind(children(node)[0]), "kuv.label");
    // Padding puts a layout node around the label, and that node is the column's child.
    EXPECT_EQ(tree::node_kind(children(node)[1]), "kuv.layout");
}

TEST_F(ContainerTest, StacksMeasureTheirChildrenWithSpacingAndAlignAcross) {
    const NodeId spaced = mount_in(column(labels(3), 10.0));
    size_children(spaced, {{10, 20}, {10, 30}, {10, 40}});
    // 20 + 30 + 40 for the children and two gaps of 10 between them.
    EXPECT_EQ(tree::frame(spaced)->height, 110);

    const NodeId empty = mount_in(column({}, 10.0));
    tree::relayout();
    EXPECT_EQ(tree::frame(empty)->height, 0) << "no spacing without children";

    // In a column, Baseline places children as centring does. The 160 wide child would start at
    // (100 - 160) / 2 = -30 and is held at 0.
    const NodeId centred = mount_in(column(labels(2), 0, CrossAlignment::Baseline), 100.0);
    size_children(centred, {{40, 10}, {160, 10}});
    EXPECT_EQ(tree::frame(children(centred)[0])->x, (100 - 40) / 2.0);
    EXPECT_EQ(tree::frame(children(centred)[1])->x, 0) << "a child wider than the column starts at its edge";

    const NodeId baseline_row = mount_in(row(labels(2), 0, CrossAlignment::Baseline));
    size_children(baseline_row, {{10, 20}, {10, 40}});
    // The shorter child is centred in the row's height: (40 - 20) / 2.
    EXPECT_EQ(tree::frame(children(baseline_row)[0])->y, 10) << "children without baselines are centred";
}

TEST_F(ContainerTest, OverflowRowsAreRowsFlowsOrAScrollAroundARow) {
    // The monostate asks for no overflow handling and gives a plain row.
    const NodeId plain = mount_in(overflow_row(labels(2), std::monostate{}));
    EXPECT_EQ(tree::node_kind(plain), "kuv.container");
    EXPECT_EQ(children(plain).size(), 2U);

    const NodeId scrolled = mount_in(overflow_row(labels(2), overflow::Scroll{}));
    EXPECT_EQ(tree::node_kind(scrolled), "kuv.scroll");
    const ScrollProps& props = *headless->node(scrolled)->props.get<ScrollProps>();
    EXPECT_EQ(props.axis, ScrollAxis::Horizontal);
    EXPECT_FALSE(props.report_offsets || props.report_phases);
    ASSERT_EQ(children(scrolled).size(), 1U);
    // The scroll node has a single child, the row, and the labels are in there.
    EXPECT_EQ(children(children(scrolled)[0]).size(), 2U);
}

// Cells widen to share the row when the children fill their width.
TEST_F(ContainerTest, AGridMakesAsManyEqualColumnsAsFit) {
    struct Case {
        double offered;
        double second_x;
        double cell_width;
    };
    // Three cells of 50 with gaps of 10 need 170. An offer of 150 therefore fits two columns of
    // (150 - 10) / 2 = 70, the second at 80. An offer of 185 fits three of (185 - 20) / 3 = 55,
    // the second at 65.
    for (const Case& c : {Case{150, 80, 70}, Case{185, 65, 55}}) {
        SCOPED_TRACE(c.offered);
        PieceGroup cells;
        for (int i = 0; i < 3; ++i) cells.push_back(as_any(label("cell") | fill(FillAxis::Horizontal)));
        const NodeId grid = mount_in(overflow_row(std::move(cells), overflow::Grid{5.0}, 10.0), c.offered);
        // Each grid child is the node that fill puts around a label, so the natural size goes to
        // the label one level down.
        for (NodeId cell : children(grid)) headless->set_natural_size(*tree::first_child(cell), {50, 20});
        tree::relayout();
        EXPECT_EQ(tree::frame(children(grid)[1])->x, c.second_x);
        EXPECT_EQ(tree::frame(children(grid)[1])->width, c.cell_width);
    }
}

} // namespace
} // namespace kuv::testing
