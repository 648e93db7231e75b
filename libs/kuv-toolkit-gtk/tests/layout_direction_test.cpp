// A layout direction set on one node holds for the widgets of its subtree,
// inner widgets included, and for widgets made there later; a node below
// may set its own, and taking the direction back gives the subtree the
// default again. The headless tree answers the same directions.
#include "controls_fixture.hpp"

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/direction.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <vector>

namespace kuv::gtk::testing {
namespace {

// A box holding a label and a box that holds a button.
struct Nodes {
    NodeId box, label, inner_box, button;
};

Nodes build(Tree& tree, NodeId parent, Owner owner) {
    const auto make = [&](const char* kind, NodeId under) {
        const NodeId made = tree.create_node(kind, AnyValue{}, std::make_shared<IntrinsicDelegate>(), {},
                                             NativeView::Own, MeasureBoundary::Passes, owner);
        tree.append_child(under, made);
        return made;
    };
    Nodes nodes;
    nodes.box = make("kuv.container", parent);
    nodes.label = make("kuv.label", nodes.box);
    nodes.inner_box = make("kuv.container", nodes.box);
    nodes.button = make("kuv.button", nodes.inner_box);
    return nodes;
}

// Each step, then whether the label and the button are right to left.
using Answers = std::vector<std::pair<bool, bool>>;

Answers run_steps(Tree& tree, const Nodes& nodes, const std::function<void()>& check_widgets = [] {}) {
    Answers answers;
    const auto answer = [&] {
        tree.layout_if_needed();
        answers.emplace_back(tree.is_rtl_at(nodes.label), tree.is_rtl_at(nodes.button));
    };
    answer();
    tree.set_layout_direction(nodes.box, LayoutDirection::RightToLeft);
    answer();
    tree.set_layout_direction(nodes.inner_box, LayoutDirection::LeftToRight);
    answer();
    check_widgets();
    tree.set_layout_direction(nodes.inner_box, LayoutDirection::Inherit);
    answer();
    tree.set_layout_direction(nodes.box, LayoutDirection::Inherit);
    answer();
    return answers;
}

class NodeDirections : public Controls {};

TEST_F(NodeDirections, ANodesDirectionHoldsForItsSubtreeOnBothTrees) {
    ASSERT_EQ(gtk_widget_get_default_direction(), GTK_TEXT_DIR_LTR);
    const Nodes nodes = with_tree([&](Tree& t) { return build(t, root, owner); });
    show();
    GtkWidget* box = widget_of(nodes.box);
    GtkWidget* label = widget_of(nodes.label);
    GtkWidget* button = widget_of(nodes.button);
    const Answers on_gtk = with_tree([&](Tree& t) {
        return run_steps(t, nodes, [&] {
            EXPECT_EQ(gtk_widget_get_direction(label), GTK_TEXT_DIR_RTL);
            EXPECT_EQ(gtk_widget_get_direction(box), GTK_TEXT_DIR_RTL);
            EXPECT_EQ(gtk_widget_get_direction(button), GTK_TEXT_DIR_LTR) << "the node below keeps its own";
        });
    });
    EXPECT_EQ(on_gtk, (Answers{{false, false}, {true, true}, {true, false}, {true, true}, {false, false}}));
    EXPECT_EQ(gtk_widget_get_direction(label), GTK_TEXT_DIR_LTR) << "back to the default";
    EXPECT_EQ(gtk_widget_get_direction(button), GTK_TEXT_DIR_LTR);

    kuv::testing::HeadlessTree headless;
    const Owner headless_owner = create_owner();
    const Nodes headless_nodes = build(headless, headless.add_root_window(), headless_owner);
    EXPECT_EQ(run_steps(headless, headless_nodes), on_gtk) << "the headless tree answers as GTK";
    dispose_owner(headless_owner);
}

// A control's inner widgets take the direction, and so does a widget put
// under the node afterwards.
TEST_F(NodeDirections, InnerWidgetsAndLaterWidgetsTakeTheDirection) {
    const NodeId button = mount(modifiable(erase(kuv::button("Dial"))) | kuv::layout_direction(LayoutDirection::RightToLeft));
    show();
    GtkWidget* widget = widget_of(button);
    GtkWidget* inner = gtk_widget_get_first_child(widget);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(gtk_widget_get_direction(widget), GTK_TEXT_DIR_RTL);
    EXPECT_EQ(gtk_widget_get_direction(inner), GTK_TEXT_DIR_RTL) << "the button's own label";
    EXPECT_TRUE(tree::is_rtl_at(button));

    const NodeId box = with_tree([&](Tree& t) {
        const NodeId made = t.create_node("kuv.container", AnyValue{}, std::make_shared<IntrinsicDelegate>(), {},
                                          NativeView::Own, MeasureBoundary::Passes, owner);
        t.append_child(root, made);
        t.set_layout_direction(made, LayoutDirection::RightToLeft);
        return made;
    });
    const NodeId later = with_tree([&](Tree& t) {
        const NodeId made = t.create_node("kuv.label", AnyValue{}, std::make_shared<IntrinsicDelegate>(), {},
                                          NativeView::Own, MeasureBoundary::Passes, owner);
        t.append_child(box, made);
        return made;
    });
    EXPECT_EQ(gtk_widget_get_direction(widget_of(later)), GTK_TEXT_DIR_RTL);
}

} // namespace
} // namespace kuv::gtk::testing
