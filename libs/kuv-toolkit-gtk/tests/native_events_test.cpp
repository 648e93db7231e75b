// Events from real widgets reach the node's handlers through the installed
// tree; a handler that panics is contained and the program goes on.
#include "gtk_fixture.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>

#include <algorithm>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::GtkTest;

// Runs each test against a freshly installed `NativeTree` mounted on a real `GtkFixed`, with GTK's
// event sink wired to the framework's, so a signal emitted on a widget travels through the sink
// and the tree to the node's handler. `install_tree` takes ownership of the tree; `tree` is a
// borrowed pointer for calling it directly and must not be used once `TearDown` has uninstalled
// it.
class NativeEvents : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        kuv::log::set_threshold(kuv::log::Level::Info);
        // A new widget has a floating reference; sinking it makes the fixture an owner, matched by
        // the `g_object_unref` in `TearDown`.
        host = g_object_ref_sink(gtk_fixed_new());
        auto native = std::make_unique<kuv::gtk::NativeTree>();
        // Taken before the move, since `native` is null afterwards.
        tree = native.get();
        kuv::install_tree(std::move(native));
        root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(host, 200, 100); });
        // The GTK side identifies a node by a packed 64-bit key. The `no_target` key becomes an
        // empty optional rather than being unpacked into a node id.
        kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
            kuv::event_sink(key == kuv::no_target ? std::nullopt : std::optional(NodeId::unpack(key)),
                            std::move(event));
        });
    }
    void TearDown() override {
        // Clearing the sink here also drops one that a test put in place of the fixture's own. The
        // host is released last, so its widget outlives the tree mounted on it.
        kuv::gtk::set_event_sink(nullptr);
        kuv::install_tree(nullptr);
        g_object_unref(host);
    }

    // The node is built and given its handler inside one `with_tree` call, and the signal is
    // emitted by the caller after that call has returned. Handlers that capture a test's locals by
    // reference need those locals to live through every click. The returned widget still belongs
    // to the node's native view, so callers don't unref it.
    GtkWidget* button_with_handler(std::function<void(const kuv::Event&)> handler) {
        return kuv::with_tree([&](kuv::Tree& t) {
            const NodeId button = t.create_node("kuv.button", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes,
                                                kuv::root_owner());
            t.append_child(root, button);
            t.set_event_handler(button, std::make_shared<const kuv::EventHandler>(std::move(handler)));
            return static_cast<GtkWidget*>(t.native_view(button)->get());
        });
    }

    GtkWidget* host = nullptr;
    kuv::gtk::NativeTree* tree = nullptr;
    NodeId root;
};

TEST_F(NativeEvents, AClickReachesTheNodesHandler) {
    std::vector<kuv::Event> seen;
    GtkWidget* button = button_with_handler([&](const kuv::Event& event) { seen.push_back(event); });
    // Signal emission is synchronous, so the result can be checked on the next line without
    // running a main loop.
    g_signal_emit_by_name(button, "clicked");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen.front().is(kuv::EventKind::Clicked));
}

TEST_F(NativeEvents, APanickingHandlerIsContainedAndLoggedAndTheNextClickWorks) {
    int calls = 0;
    GtkWidget* button = button_with_handler([&](const kuv::Event&) {
        // The count goes up before the throw, so the panicking call is included: two clicks must
        // give 2, and only the first one panics.
        if (++calls == 1) throw kuv::Panic("the task list is gone");
    });
    // Opened just before the first click, so that the single expected message can come only from
    // the panic.
    kuv::log::Capture capture;
    g_signal_emit_by_name(button, "clicked");
    const auto logged = capture.messages("kuv_core::tree");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().find("the task list is gone"), std::string::npos);
    g_signal_emit_by_name(button, "clicked");
    EXPECT_EQ(calls, 2);
}

TEST_F(NativeEvents, APanickingSinkStopsAtTheSignalHandler) {
    GtkWidget* button = button_with_handler([](const kuv::Event&) {});
    // Replaces the fixture's sink, so the click fails before any node handler is looked up. The
    // panic is therefore logged by the guard around the signal handler, under
    // `kuv_process::ffi_guard`, and not by the tree as in the test above. It has to stop there
    // because a C++ exception must not unwind through GTK's C frames.
    kuv::gtk::set_event_sink([](std::uint64_t, kuv::Event) { throw kuv::Panic("sink failed"); });
    kuv::log::Capture capture;
    g_signal_emit_by_name(button, "clicked");
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: sink failed"});
}

} // namespace

namespace {

// What reaches no widget, and a tap recognizer on a button, is told to the
// developer at once; a gesture or input area a widget takes says nothing.
TEST_F(NativeEvents, GesturesFocusAndInputAreasThatReachNoWidgetAreReported) {
    // Capturing starts before the nodes exist, so the exact comparison at the end also requires
    // that building them logs nothing under the tree's target.
    kuv::log::Capture capture;
    const auto [wrapper, button] = kuv::with_tree([&](kuv::Tree& t) {
        const auto make = [&](const char* kind, kuv::NativeView view) {
            return t.create_node(kind, kuv::AnyValue{}, nullptr, {}, view, kuv::MeasureBoundary::Passes, kuv::root_owner());
        };
        // Two children: no single widget stands for the wrapper.
        const NodeId wrapper = make("kuv.container", kuv::NativeView::Without);
        t.append_child(root, wrapper);
        t.append_child(wrapper, make("kuv.label", kuv::NativeView::Own));
        t.append_child(wrapper, make("kuv.label", kuv::NativeView::Own));
        const NodeId button = make("kuv.button", kuv::NativeView::Own);
        t.append_child(root, button);
        t.set_element_id(button, "archive");
        return std::pair(wrapper, button);
    });
    // Seven calls, four messages: the three on the wrapper each report, then the tap on the button
    // does. The button's long press, focus and hit slop stay silent, and the expected list follows
    // the order of the calls.
    tree->enable_gesture(wrapper, kuv::GestureKind::LongPress);
    tree->set_focusable(wrapper, true);
    tree->hit_slop(wrapper, kuv::Insets{4, 4, 4, 4});
    tree->enable_gesture(button, kuv::GestureKind::Tap);
    tree->enable_gesture(button, kuv::GestureKind::LongPress);
    tree->set_focusable(button, true);
    tree->hit_slop(button, kuv::Insets{4, 4, 4, 4});
    // The button's id is only known at run time, so its text comes from `debug()`; the element id
    // "archive" set above must show up in the same message.
    EXPECT_EQ(capture.messages("kuv_core::tree"),
              (std::vector<std::string>{
                  "enable_gesture(LongPress) found no native view under the target node — the gesture will not fire "
                  "natively (attach it to a piece with a native handle)",
                  "set_focusable found no native view under the target node — the piece will not join the focus order",
                  "hit_slop found no native view under the target node — the piece keeps its own bounds as its input area",
                  "tap gesture attached to native button " + button.debug() +
                      " (id: \"archive\"): use .action(...) instead of .on_tap(...) or .on_tap_at(...). A separate "
                      "gesture recognizer can delay pressed feedback and bypass native keyboard, accessibility, and "
                      "disabled behavior",
              }));
}

// A node already gone reaches no widget either: the gesture is still noted
// for it, and both operations say that nothing will happen.
TEST_F(NativeEvents, GesturesAndInputAreasOfANodeAlreadyGoneAreReported) {
    const NodeId gone = kuv::with_tree([&](kuv::Tree& t) {
        // The node gets an owner of its own, so it can be disposed of without touching
        // `root_owner()`, which the other nodes here use.
        const kuv::Owner owner = kuv::create_owner();
        const NodeId node = t.create_node("kuv.label", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own,
                                          kuv::MeasureBoundary::Passes, owner);
        t.append_child(root, node);
        kuv::dispose_owner(owner);
        t.detach(node);
        return node;
    });
    // Without this the messages below could come from a node that is still present but has no
    // widget, which is the case the previous test covers.
    ASSERT_FALSE(tree->contains(gone));
    kuv::log::Capture capture;
    tree->enable_gesture(gone, kuv::GestureKind::Pan);
    tree->hit_slop(gone, kuv::Insets{4, 4, 4, 4});
    EXPECT_TRUE(kuv::gesture::has_record(gone));
    EXPECT_EQ(capture.messages("kuv_core::tree"),
              (std::vector<std::string>{
                  "enable_gesture(Pan) found no native view under the target node — the gesture will not fire "
                  "natively (attach it to a piece with a native handle)",
                  "hit_slop found no native view under the target node — the piece keeps its own bounds as its input area",
              }));
}

// GTK reports the focus leaving a widget whose node is already gone: the
// framework's focused node does not keep naming it, and the node now in
// its slot is not flagged by reports for the old one.
TEST_F(NativeEvents, AFocusReportForANodeAlreadyGoneStillUpdatesTheFocusedNode) {
    // Created outside `with_tree` because it is disposed of in a later call, after the node has
    // been given the focus.
    const kuv::Owner owner = kuv::create_owner();
    const NodeId field = kuv::with_tree([&](kuv::Tree& t) {
        const NodeId node = t.create_node("kuv.text_field", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own,
                                          kuv::MeasureBoundary::Passes, owner);
        t.append_child(root, node);
        return node;
    });
    // Called directly in place of a report from GTK, so no window or real keyboard focus is
    // needed.
    tree->set_focus_state(field, true);
    ASSERT_EQ(kuv::focused_node(), field);
    kuv::with_tree([&](kuv::Tree& t) {
        kuv::dispose_owner(owner);
        t.detach(field);
    });
    ASSERT_FALSE(tree->contains(field));
    const NodeId successor = kuv::with_tree([&](kuv::Tree& t) {
        const NodeId node = t.create_node("kuv.text_field", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own,
                                          kuv::MeasureBoundary::Passes, kuv::root_owner());
        t.append_child(root, node);
        return node;
    });
    // The rest of the test depends on this: the new node sits at the old one's index, so a lookup
    // by index alone would find `successor` when asked about `field`.
    ASSERT_EQ(successor.index, field.index) << "the freed slot is taken again";
    tree->set_focus_state(field, false);
    // The loss names the node that `focused_node()` still held, so it is cleared even though that
    // node has left the tree.
    EXPECT_EQ(kuv::focused_node(), std::nullopt);
    // Two records are told apart here. The framework's focused node takes whatever id the report
    // names, while the flag read by `is_focused` belongs to a node in the tree, so a report for
    // the old id must set it on nobody.
    tree->set_focus_state(field, true);
    EXPECT_EQ(kuv::focused_node(), field);
    EXPECT_FALSE(tree->is_focused(field));
    EXPECT_FALSE(tree->is_focused(successor)) << "the old node's report flagged the new one";
    EXPECT_FALSE(tree->is_focused(root));
    tree->set_focus_state(root, false);
    EXPECT_EQ(kuv::focused_node(), field) << "a loss for another node changes nothing";
}

// The root's widget lies in no window yet: there is nothing to capture.
TEST_F(NativeEvents, ARootInNoWindowHasNoWindowToCapture) {
    // The fixture mounts the root on a bare `GtkFixed` that is never put into a window, and both
    // calls give the same error text.
    EXPECT_EQ(tree->capture_root_window(), std::unexpected(std::string("no window root")));
    EXPECT_EQ(tree->capture_window(), std::unexpected(std::string("no window root")));
}

} // namespace
