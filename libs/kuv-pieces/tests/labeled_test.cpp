/*
 * Mounts labeled rows in a headless tree, gives their titles and controls natural sizes, lays them
 * out and reads back frames and accessibility labels. A row node has its title as child 0 and its
 * control as child 1, and the helpers rely on that order. Sizes have to be set before lay_out,
 * which changes the viewport width and then runs the layout.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/labeled.hpp>
#include <kuv/pieces/identifiers.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class LabeledTest : public CoreTest {
protected:
    const HeadlessTree::Node& node(NodeId id) const { return *headless->node(id); }
    // Sizes a row's title and control and lays the window out at `width`.
    void size_row(NodeId row, Size title, Size control) {
        headless->set_natural_size(node(row).children.at(0), title);
        headless->set_natural_size(node(row).children.at(1), control);
    }
    void lay_out(double width) {
        with_tree([&](LayoutTree& tree) { tree.set_viewport_size(width, 600); });
        tree::relayout();
    }
    Rect frame_of(NodeId row, std::size_t child) const { return *tree::frame(node(row).children.at(child)); }
};

TEST_F(LabeledTest, RowsOfAFormShareTheWidestTitleColumn) {
    const NodeId form_node = with_owner(owner, [&] {
        return mount_piece(form(group(labeled("Name", label("n")), labeled("Due date", label("d")))), root);
    });
    const NodeId first = node(form_node).children.at(0), second = node(form_node).children.at(1);
    EXPECT_EQ(tree::node_kind(first), "kuv.layout");
    EXPECT_EQ(node(node(first).children.at(0)).props.get<LabelProps>()->text, "Name");
    size_row(first, {40, 20}, {100, 20});
    size_row(second, {70, 20}, {100, 20});
    lay_out(400);
    lay_out(401);  // the first row has seen the wider title by now
    // The control starts after the wider title and a gap of 12: 70 + 12 = 82 in both rows. The
    // title 40 wide then begins at 70 - 40 = 30.
    EXPECT_EQ(frame_of(first, 1).x, 82);
    EXPECT_EQ(frame_of(second, 1).x, 82);
    EXPECT_EQ(frame_of(first, 0).x, 30) << "a shorter title sits flush with the column's trailing edge";
}

TEST_F(LabeledTest, OutsideAFormARowUsesItsOwnTitleAndStacksAControlThatDoesNotFit) {
    const NodeId row = with_owner(owner, [&] { return mount_piece(labeled("Name", label("n")), root); });
    size_row(row, {40, 20}, {100, 30});
    lay_out(400);
    // No shared column here: 40 + 12 = 52. The row takes the height of its taller part, 30.
    EXPECT_EQ(frame_of(row, 1).x, 52);
    EXPECT_EQ(tree::frame(row)->height, 30);

    lay_out(140);  // 140 - 40 - 12 = 88 is too narrow for 100
    EXPECT_EQ(frame_of(row, 1).x, 0);
    // Stacked, the control goes below the title's 20 with a gap of 6.
    EXPECT_EQ(frame_of(row, 1).y, 26);
    EXPECT_EQ(tree::frame(row)->height, 20 + 6 + 30);
}

TEST_F(LabeledTest, TheTitleLabelsTheControlUnlessItHasALabel) {
    auto word = create_signal(owner, std::string("Name"));
    const NodeId plain = with_owner(owner, [&] {
        return mount_piece(labeled([word] { return word.get(); }, label("n")), root);
    });
    const NodeId control = node(plain).children.at(1);
    EXPECT_EQ(node(control).accessibility.label, "Name");
    // The title is a function here, so the label must follow it after mount; drain_effects runs
    // that update before the check.
    word.set("Nom");
    drain_effects();
    EXPECT_EQ(node(control).accessibility.label, "Nom");

    const NodeId labelled = with_owner(owner, [&] {
        return mount_piece(labeled("Name", label("n") | accessibility_label("Full name")), root);
    });
    EXPECT_EQ(node(node(labelled).children.at(1)).accessibility.label, "Full name");
}

} // namespace
} // namespace kuv::testing
