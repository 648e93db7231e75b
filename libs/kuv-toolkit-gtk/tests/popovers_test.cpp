// Popovers and toasts of the native tree on a window laid out as the shell
// lays out its windows: a toast overlay around the tree's host.
#include "app_fixture.hpp"
#include "menu_test_support.hpp"

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk/x11/gdkx.h>

#include <string>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::find_of_type;
using kuv::gtk::testing::find_widget;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;

// Content of a fixed size, whatever it is offered.
class FixedSize final : public kuv::LayoutDelegate {
public:
    explicit FixedSize(kuv::Size size) : m_size(size) {}
    // The proposal is ignored, so a size in the tests that differs from this one was changed by
    // the tree, not by the content.
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal) const override { return m_size; }
    void place(kuv::Subview&, kuv::Children, kuv::Rect) const override {}

private:
    kuv::Size m_size;
};

// Builds the window from the outside in: window, toast overlay, host, then a tree mounted on the
// host at the window's default size. Nodes are created under one owner, which lives from SetUp to
// TearDown.
class Presentation : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        window = gtk_window_new();
        overlay = adw_toast_overlay_new();
        host = gtk_fixed_new();
        adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(overlay), host);
        gtk_window_set_child(GTK_WINDOW(window), overlay);
        gtk_window_set_default_size(GTK_WINDOW(window), 480, 320);
        tree = std::make_unique<kuv::gtk::NativeTree>();
        owner = kuv::create_owner();
        root = tree->mount_root(host, 480, 320);
    }
    void TearDown() override {
        // The tree goes first, while the host it is mounted on still exists; the window, which
        // holds that host, goes last.
        tree.reset();
        kuv::dispose_owner(owner);
        gtk_window_destroy(GTK_WINDOW(window));
    }
    // The new node is not attached anywhere. The caller appends it to the root or hands it to
    // show_popover as content.
    NodeId node(std::string_view kind, std::shared_ptr<kuv::LayoutDelegate> delegate = nullptr) {
        if (!delegate) delegate = std::make_shared<kuv::IntrinsicDelegate>();
        return tree->create_node(kind, kuv::AnyValue{}, std::move(delegate), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    }
    GtkWidget* widget_of(NodeId id) { return static_cast<GtkWidget*>(tree->native_view(id)->get()); }
    void show() {
        gtk_window_present(GTK_WINDOW(window));
        // The host has no width until its first allocation, so this waits for a real layout, not
        // just for the call to present.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(host) > 0; }));
    }

    GtkWidget* window = nullptr;
    GtkWidget* overlay = nullptr;
    GtkWidget* host = nullptr;
    std::unique_ptr<kuv::gtk::NativeTree> tree;
    kuv::Owner owner;
    NodeId root;
};

TEST_F(Presentation, APopoverShowsItsContentBelowTheAnchorAtTheMeasuredSize) {
    const NodeId anchor = node("kuv.button");
    tree->append_child(root, anchor);
    tree->layout_if_needed();
    const NodeId content = node("kuv.label", std::make_shared<FixedSize>(kuv::Size{100.2, 40}));
    const NodeId wide = node("kuv.label", std::make_shared<FixedSize>(kuv::Size{900, 10}));
    show();

    ASSERT_TRUE(tree->show_popover(anchor, content));
    EXPECT_FALSE(tree->show_popover(anchor, wide));  // one popover per anchor
    // show_popover tells only whether it worked; the popover itself is found as an ancestor of the
    // content's widget.
    GtkWidget* popover = gtk_widget_get_ancestor(widget_of(content), GTK_TYPE_POPOVER);
    ASSERT_TRUE(GTK_IS_POPOVER(popover));
    EXPECT_EQ(gtk_widget_get_parent(popover), widget_of(anchor));
    EXPECT_EQ(gtk_popover_get_position(GTK_POPOVER(popover)), GTK_POS_BOTTOM);
    EXPECT_TRUE(gtk_popover_get_autohide(GTK_POPOVER(popover)));
    int width = 0, height = 0;
    gtk_widget_get_size_request(widget_of(content), &width, &height);
    // Fractions are rounded up, 100.2 to 101, since a request of 100 would be too narrow for the
    // content.
    EXPECT_EQ(width, 101);
    EXPECT_EQ(height, 40);
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(popover); }));

    // Wider content is held to 320, and to the window less a margin.
    const NodeId other = node("kuv.button");
    tree->append_child(root, other);
    ASSERT_TRUE(tree->show_popover(other, wide));
    gtk_widget_get_size_request(widget_of(wide), &width, &height);
    // The content asks for 900. Of the two limits, 320 is the smaller one in this window of 480.
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 10);

    // Content that grows is fitted again at the next layout.
    const NodeId third = node("kuv.button");
    tree->append_child(root, third);
    const NodeId text = node("kuv.label");
    tree->apply_update(text, kuv::label_update::Text{"Hi"}, kuv::Relayout::Yes);
    ASSERT_TRUE(tree->show_popover(third, text));
    // Settles the size for the short text first, so that there is a width to compare the longer
    // text with.
    tree->layout_if_needed();
    int short_width = 0;
    gtk_widget_get_size_request(widget_of(text), &short_width, &height);
    tree->apply_update(text, kuv::label_update::Text{"A longer line of text that needs more room"}, kuv::Relayout::Yes);
    tree->mark_needs_layout(text);
    // The text was never appended to the root and hangs only in the popover, so this pass must
    // reach popover content too.
    tree->layout_if_needed();
    gtk_widget_get_size_request(widget_of(text), &width, &height);
    EXPECT_GT(width, short_width);
    // The longer text may grow the popover, but the limit of 320 holds for a refit as well.
    EXPECT_LE(width, 320);
}

TEST_F(Presentation, ClosingByTheUserReportsOnceAndADismissalByTheProgramNever) {
    const NodeId anchor = node("kuv.button");
    tree->append_child(root, anchor);
    tree->layout_if_needed();
    const NodeId content = node("kuv.label", std::make_shared<FixedSize>(kuv::Size{80, 30}));
    show();
    // Created before the popover opens, so that no close event can be missed.
    EventRecorder recorder;
    ASSERT_TRUE(tree->show_popover(anchor, content));
    GtkWidget* popover = gtk_widget_get_ancestor(widget_of(content), GTK_TYPE_POPOVER);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(popover); }));

    // A click outside the popover closes it, as autohide does for a user.
    kuv::gtk::testing::X11Input input;
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    // The point is near the bottom right corner of the 480 × 320 window, clear of the popover with
    // its 80 × 30 content.
    input.click(xid, 400, 280);
    ASSERT_TRUE(run_until([&] { return !recorder.of<kuv::ev::PopoverClosed>().empty(); }));
    // Keeps the loop running after the first event, so that a second report of the same close
    // would arrive before the count.
    run_for(std::chrono::milliseconds(50));
    const auto closed = recorder.of<kuv::ev::PopoverClosed>();
    ASSERT_EQ(closed.size(), 1u);
    // The event carries the id of the content, not of the anchor.
    EXPECT_EQ(closed[0].first, content.packed());
    // The program may still dismiss a popover the user has closed; the count at the end shows that
    // this adds no event.
    tree->dismiss_popover(anchor, content);

    const NodeId again = node("kuv.label", std::make_shared<FixedSize>(kuv::Size{80, 30}));
    ASSERT_TRUE(tree->show_popover(anchor, again));
    // A weak reference does not keep the popover alive, so it reads null once the dismissed
    // popover is really gone.
    kuv::gtk::WeakRef<GtkWidget> second(gtk_widget_get_ancestor(widget_of(again), GTK_TYPE_POPOVER));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(second.get().get()); }));
    tree->dismiss_popover(anchor, again);
    run_for(std::chrono::milliseconds(50));
    // Still the one event from the click; the dismissal by the program added none.
    EXPECT_EQ(recorder.of<kuv::ev::PopoverClosed>().size(), 1u);
    EXPECT_FALSE(second.get());
    // The anchor is free again.
    EXPECT_TRUE(tree->show_popover(anchor, node("kuv.label")));
}

TEST_F(Presentation, AToastShowsItsTextLiterallyUntilDismissed) {
    const NodeId label = node("kuv.label");
    tree->append_child(root, label);
    show();
    // Toast titles are read as Pango markup by default, so a text with tags and a bare ampersand
    // shows whether it is kept literal.
    tree->show_toast(label, "<b>Saved</b> & synced");
    GtkWidget* toast = nullptr;
    ASSERT_TRUE(run_until([&] { return (toast = find_of_type(overlay, "AdwToastWidget")) != nullptr; }));
    GtkWidget* title = find_widget(toast, [](GtkWidget* w) {
        // gtk_label_get_text returns the text without markup, so the tags would be missing here
        // had they been parsed.
        return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == "<b>Saved</b> & synced";
    });
    EXPECT_NE(title, nullptr);

    GtkWidget* close = find_of_type(toast, "GtkButton");
    ASSERT_NE(close, nullptr);
    kuv::gtk::WeakRef<GtkWidget> shown(toast);
    // Emits the signal directly, so the close does not depend on pointer input or on where the
    // toast stands.
    g_signal_emit_by_name(close, "clicked");
    EXPECT_TRUE(run_until([&] { return !shown.get(); }));
}

TEST_F(Presentation, AToastWithoutAnOverlayIsDropped) {
    GtkWidget* bare = gtk_window_new();
    GtkWidget* bare_host = gtk_fixed_new();
    // The host sits directly in the window, so a search upwards from it finds no toast overlay.
    gtk_window_set_child(GTK_WINDOW(bare), bare_host);
    kuv::gtk::NativeTree other;
    const NodeId other_root = other.mount_root(bare_host, 100, 100);
    other.show_toast(other_root, "nowhere");
    // An id that names no node is dropped in the same way.
    other.show_toast(NodeId{}, "stale");
    EXPECT_EQ(find_of_type(bare, "AdwToastWidget"), nullptr);
    gtk_window_destroy(GTK_WINDOW(bare));
}

} // namespace
