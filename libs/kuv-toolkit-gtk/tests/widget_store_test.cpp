// Widget stores beside real widgets: what the renderer tears down, and what
// GTK finalises on its own, leaves every store.
#include "native_tree_fixture.hpp"

#include <kuv/base/log.hpp>
#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kuv::WidgetStore;
using kuv::gtk::GObjectPtr;
using kuv::gtk::testing::NativeTreeTest;

using WidgetStores = NativeTreeTest;

TEST_F(WidgetStores, ATornDownNodesWidgetLeavesEveryStoreThoughItLivesOn) {
    std::vector<std::string> released;
    WidgetStore<std::string> styles([&](std::string style) { released.push_back(style); });
    WidgetStore<int> marks;
    const kuv::Owner row_owner = kuv::create_owner();
    const auto owned = [&](const char* kind) {
        return tree->create_node(kind, kuv::AnyValue{}, std::make_shared<kuv::IntrinsicDelegate>(), {},
                                 kuv::NativeView::Own, kuv::MeasureBoundary::Passes, row_owner);
    };
    const kuv::NodeId row = owned("kuv.container");
    const kuv::NodeId label = owned("kuv.label");
    tree->append_child(root, row);
    tree->append_child(row, label);
    GtkWidget* widget = widget_of(label);
    // Held here, so the widget outlives its node.
    const auto kept = GObjectPtr<GtkWidget>::share(widget);
    styles.insert(widget, "title");
    marks.insert(widget, 1);

    tree->detach(row);
    kuv::dispose_owner(row_owner);
    tree->layout_if_needed();
    ASSERT_FALSE(tree->contains(label));
    EXPECT_FALSE(styles.contains(widget));
    EXPECT_FALSE(marks.contains(widget));
    EXPECT_EQ(released, std::vector<std::string>{"title"});
    // A widget made later at the address finds nothing.
    EXPECT_EQ(marks.get(widget), std::nullopt);
}

TEST_F(WidgetStores, AWidgetGtkFinalisesLeavesEveryStoreAndAFailingHandlerIsContained) {
    kuv::log::Capture capture;
    std::vector<std::string> released;
    WidgetStore<std::string> styles([&](std::string style) { released.push_back(style); });
    WidgetStore<int> failing([](int) { throw std::runtime_error("release failed"); });
    WidgetStore<int> marks;
    // A box with a button in it: destroying the box's last reference takes
    // the button with it, with no tree in between.
    GtkWidget* box = g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    GtkWidget* save = gtk_button_new();
    gtk_box_append(GTK_BOX(box), save);
    GtkWidget* cancel = g_object_ref_sink(gtk_button_new());
    styles.insert(save, "suggested");
    failing.insert(save, 1);
    marks.insert(save, 2);
    styles.insert(cancel, "flat");

    g_object_unref(box);
    EXPECT_EQ(released, std::vector<std::string>{"suggested"});
    EXPECT_FALSE(failing.contains(save));
    EXPECT_FALSE(marks.contains(save));
    EXPECT_EQ(styles.get(cancel), "flat");
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: release failed"});

    g_object_unref(cancel);
    EXPECT_EQ(released, (std::vector<std::string>{"suggested", "flat"}));
}

} // namespace
