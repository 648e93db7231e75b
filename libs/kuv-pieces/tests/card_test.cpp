/*
 * Checks the nodes, props and layout that card and section produce. Each piece is mounted in a
 * root window of its own, under a frame that may offer a width. The layout tests give labels a
 * natural size where they need one, run a relayout and only then read the frames.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/card.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/spec/container_props.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class CardTest : public CoreTest {
protected:
    // The frame modifier makes the outer node, so the piece's own node is its first child, and
    // that is what is returned. The height is left open, which lets the tests see the height that
    // the content asks for.
    template <class P>
    NodeId mount_in(P piece, std::optional<double> width) {
        const NodeId window = with_tree([](Tree& tree) { return static_cast<HeadlessTree&>(tree).add_root_window(); });
        const NodeId frame = with_owner(owner, [&] {
            return mount_piece(modifiable(as_any(std::move(piece))) | optional_frame(width, std::optional<double>()),
                               window);
        });
        return *tree::first_child(frame);
    }
    const HeadlessTree::Node& node(NodeId id) const { return *headless->node(id); }
    // card > inset layout > column > content
    NodeId content_column(NodeId card) const { return node(node(card).children.at(0)).children.at(0); }
};

TEST_F(CardTest, ACardIsARoundedClippedPlatformCardAroundAPaddedColumn) {
    const NodeId card_node = mount_in(card(group(label("row"))), 300.0);
    EXPECT_EQ(tree::node_kind(card_node), "kuv.container");
    const ContainerProps& props = *node(card_node).props.get<ContainerProps>();
    EXPECT_EQ(props.corner_radius, 10);
    EXPECT_EQ(props.surface, 0);
    EXPECT_TRUE(props.clip);
    EXPECT_EQ(props.corners, 15);
    EXPECT_TRUE(node(card_node).traits.fill_width);

    const NodeId column_node = content_column(card_node);
    headless->set_natural_size(node(column_node).children.at(0), {120, 50});
    tree::relayout();
    EXPECT_EQ(tree::frame(card_node)->width, 300) << "as wide as offered, wider than its content";
    // The label's 50 plus an inset of 14 above and 14 below.
    EXPECT_EQ(tree::frame(card_node)->height, 78);
    EXPECT_EQ(tree::frame(column_node)->x, 14);
    EXPECT_EQ(tree::frame(column_node)->y, 14);
}

TEST_F(CardTest, AnEmptyCardStillHoldsItsPaddedColumn) {
    const NodeId card_node = mount_in(card(PieceGroup{}), 300.0);
    EXPECT_EQ(tree::node_kind(card_node), "kuv.container");
    ASSERT_EQ(tree::child_count(card_node), 1U);
    const NodeId column_node = content_column(card_node);
    EXPECT_EQ(tree::child_count(column_node), 0U);
    tree::relayout();
    // With no rows the column has no height, which leaves 14 + 14.
    EXPECT_EQ(tree::frame(card_node)->height, 28) << "the insets alone";
    EXPECT_EQ(tree::frame(column_node)->x, 14);
}

TEST_F(CardTest, SectionsAddATitleAboveAndADimmedIndentedFooterBelow) {
    // A section with neither title nor footer adds no node around the card, so the container props
    // can be read from the returned node itself.
    const NodeId bare = mount_in(section(group(label("row"))), 300.0);
    EXPECT_EQ(node(bare).props.get<ContainerProps>()->surface, 0) << "no title, no footer: the card itself";

    const NodeId full = mount_in(section(group(label("row")), Text("Title"), Text("Footer")), 300.0);
    // The children come in reading order: title, card, footer. The footer's label sits one level
    // deeper than the title's, inside the layout node that indents it.
    const auto& members = node(full).children;
    ASSERT_EQ(members.size(), 3U);
    const LabelProps& title = *node(members[0]).props.get<LabelProps>();
    EXPECT_EQ(title.text, "Title");
    EXPECT_EQ(title.font.face, TextFont::named(8));
    EXPECT_FALSE(title.dim);
    EXPECT_EQ(node(members[0]).accessibility.role, Accessibility::role_heading);
    EXPECT_EQ(node(members[1]).props.get<ContainerProps>()->surface, 0);
    EXPECT_EQ(tree::node_kind(members[2]), "kuv.layout") << "the footer's padding";
    const NodeId footer = node(members[2]).children.at(0);
    EXPECT_TRUE(node(footer).props.get<LabelProps>()->dim);
    EXPECT_EQ(node(footer).accessibility.role, Accessibility::role_none) << "a footer is no heading";
    // The footer's indent shows only in a computed frame, so it needs a size and a relayout first.
    headless->set_natural_size(footer, {50, 10});
    tree::relayout();
    EXPECT_EQ(tree::frame(footer)->x, 12);

    // A part left out leaves no empty node behind: without a title only the card and the padded
    // footer remain.
    const NodeId footer_only = mount_in(section(group(label("row")), std::nullopt, Text("Footer")), 300.0);
    EXPECT_EQ(node(footer_only).children.size(), 2U);
}

} // namespace
} // namespace kuv::testing
