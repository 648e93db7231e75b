// A native tree over a real window: the root is a `GtkFixed` shown as the
// window's content, as the window shell hosts it.
#pragma once

#include "gtk_fixture.hpp"

#include <kuv/core/layout_delegate.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>

#include <memory>
#include <string_view>

namespace kuv::gtk::testing {

// Mounts a native tree on a `GtkFixed` inside a GTK window, so tests can make nodes and look at
// the widgets behind them. Set-up builds the window first and the tree on it; tear-down goes the
// other way: tree, owner, window. Nodes from `node` share the one owner but are not attached to
// the root, so a test that needs them there appends them itself.
class NativeTreeTest : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it is checked
        // here. `window` then stays null, which tear-down tests for.
        if (HasFatalFailure()) return;
        window = gtk_window_new();
        host = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), host);
        gtk_window_set_default_size(GTK_WINDOW(window), 320, 200);
        tree = std::make_unique<NativeTree>();
        owner = create_owner();
        root = tree->mount_root(host, 320, 200);
    }
    void TearDown() override {
        if (window == nullptr) return;  // set-up found no display
        tree.reset();
        dispose_owner(owner);
        gtk_window_destroy(GTK_WINDOW(window));
    }

    NodeId node(std::string_view kind, bool native = true, std::shared_ptr<LayoutDelegate> delegate = nullptr) {
        if (!delegate) delegate = std::make_shared<IntrinsicDelegate>();
        return tree->create_node(kind, AnyValue{}, std::move(delegate), {}, native ? NativeView::Own : NativeView::Without,
                                 MeasureBoundary::Passes, owner);
    }
    NodeId node(std::string_view kind, AnyValue props) {
        return tree->create_node(kind, std::move(props), std::make_shared<IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    }
    GtkWidget* widget_of(NodeId id) {
        const auto view = tree->native_view(id);
        return view ? static_cast<GtkWidget*>(view->get()) : nullptr;
    }
    void show() {
        gtk_window_present(GTK_WINDOW(window));
        // The host has no width until GTK has allocated it.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(host) > 0; }));
    }

    GtkWidget* window = nullptr;
    GtkWidget* host = nullptr;
    std::unique_ptr<NativeTree> tree;
    Owner owner;
    NodeId root;
};

} // namespace kuv::gtk::testing
