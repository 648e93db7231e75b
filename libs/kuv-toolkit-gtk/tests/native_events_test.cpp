// Events from real widgets reach the node's handlers through the installed
// tree; a handler that panics is contained and the program goes on.
#include "gtk_fixture.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>

#include <algorithm>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::GtkTest;

class NativeEvents : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        kuv::log::set_threshold(kuv::log::Level::Info);
        host = g_object_ref_sink(gtk_fixed_new());
        auto native = std::make_unique<kuv::gtk::NativeTree>();
        tree = native.get();
        kuv::install_tree(std::move(native));
        root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(host, 200, 100); });
        kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
            kuv::event_sink(key == kuv::no_target ? std::nullopt : std::optional(NodeId::unpack(key)),
                            std::move(event));
        });
    }
    void TearDown() override {
        kuv::gtk::set_event_sink(nullptr);
        kuv::install_tree(nullptr);
        g_object_unref(host);
    }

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
    g_signal_emit_by_name(button, "clicked");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen.front().is(kuv::EventKind::Clicked));
}

TEST_F(NativeEvents, APanickingHandlerIsContainedAndLoggedAndTheNextClickWorks) {
    int calls = 0;
    GtkWidget* button = button_with_handler([&](const kuv::Event&) {
        if (++calls == 1) throw kuv::Panic("the task list is gone");
    });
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
    kuv::gtk::set_event_sink([](std::uint64_t, kuv::Event) { throw kuv::Panic("sink failed"); });
    kuv::log::Capture capture;
    g_signal_emit_by_name(button, "clicked");
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              std::vector<std::string>{"panic contained at an FFI boundary: sink failed"});
}

} // namespace
