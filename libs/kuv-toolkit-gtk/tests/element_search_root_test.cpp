// Element look-ups on real windows start in the first window that is shown:
// with the main window hidden, an identifier both windows carry names the
// element in the window the user sees.
#include "main_window_fixture.hpp"

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/window/windows.hpp>

namespace kuv::gtk::testing {
namespace {

class ElementSearchRootTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        install_tree(std::move(tree));
    }
    // `second` is set only once the test has opened its window, so a test that stops earlier
    // closes nothing. The window is closed while the tree is still installed, and the base fixture
    // is torn down last.
    void TearDown() override {
        if (second) windows::close(*second);
        install_tree(nullptr);
        MainWindowTest::TearDown();
    }

    // Both windows get a label with this same identifier, so the result of a look-up depends only
    // on which window is searched.
    static NodeId labelled(NodeId parent) {
        const NodeId label = create_child(parent, "kuv.label", AnyValue{});
        tree::set_element_id(label, "probe");
        return label;
    }

    // Gives null for a node without a native view. The pointer is borrowed: the handle it came
    // from is gone when the call returns.
    static GtkWidget* widget_of(NodeId node) {
        return with_tree([&](Tree& tree) -> GtkWidget* {
            const auto view = tree.native_view(node);
            return view ? static_cast<GtkWidget*>(view->get()) : nullptr;
        });
    }

    std::optional<NodeId> second;
};

TEST_F(ElementSearchRootTest, AHiddenMainWindowLeavesTheSearchToTheShownOne) {
    windows::register_main_window(main_root, create_owner());
    const NodeId in_main = labelled(main_root);
    NodeId in_second;
    AppConfig description;
    description.attached = 1;  // never ends the application when closed
    // The builder fills `in_second`, which is read right after this call, so the test relies on
    // the builder having run by the time the window is returned.
    second = windows::open_window(description, [&](NodeId root) { in_second = labelled(root); });
    GtkWidget* second_label = widget_of(in_second);
    ASSERT_NE(second_label, nullptr);
    GtkRoot* second_window = gtk_widget_get_root(second_label);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(second_window)); }));
    EXPECT_EQ(tree::find_by_element_id("probe"), in_main) << "both shown: the main window is searched first";

    tree::set_window_state(main_root, WindowFlagRequest{WindowFlag::Visible, false});
    // The look-up is repeated only once GTK itself reports the main window hidden, not merely
    // after the request.
    ASSERT_TRUE(run_until([&] { return !gtk_widget_get_visible(GTK_WIDGET(main_window)); }));
    const auto found = tree::find_by_element_id("probe");
    EXPECT_EQ(found, in_second);
    ASSERT_TRUE(found);
    EXPECT_EQ(gtk_widget_get_root(widget_of(*found)), second_window);
    // This time the look-up runs while `with_tree` already holds the tree, so finding the search
    // root must not ask for the tree again.
    const auto found_inside = with_tree([](Tree& tree) { return tree.find_by_element_id("probe"); });
    EXPECT_EQ(found_inside, in_second) << "the search root is read without taking the tree";

    // Hiding must not change the search order for good: shown again, the main window comes first
    // as before.
    tree::set_window_state(main_root, WindowFlagRequest{WindowFlag::Visible, true});
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_visible(GTK_WIDGET(main_window)); }));
    EXPECT_EQ(tree::find_by_element_id("probe"), in_main);
}

} // namespace
} // namespace kuv::gtk::testing
