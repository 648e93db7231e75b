// A scene's views in a real GTK window on the virtual display: the native
// tree installed over the window's content, events delivered to the
// framework, and the main loop turned until a condition holds.
#pragma once

#include "scene_fixture.hpp"

#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/testing/toolkit_start.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/glib_loop.hpp>

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::fixtures {

class WindowTest : public SceneTest {
protected:
    GtkWidget* window = nullptr;
    GtkWidget* host = nullptr;

    // Mounts what `build` makes for the scene in a window of that size.
    void open_window(int width, int height, const std::function<kuv::AnyPieceBox()>& build) {
        mount_window(width, height, build);
        if (HasFatalFailure()) return;
        show_window();
    }

    // The window with its content, not yet shown.
    void mount_window(int width, int height, const std::function<kuv::AnyPieceBox()>& build) {
        ASSERT_TRUE(kuv::gtk::testing::start_toolkit()) << "no display: run under xvfb-run";
        kuv::testing::install_glib_posters();

        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), width, height);
        host = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), host);
        auto native = std::make_unique<kuv::gtk::NativeTree>();
        kuv::gtk::NativeTree* tree = native.get();
        kuv::install_tree(std::move(native));
        const kuv::NodeId root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(host, width, height); });
        kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
            kuv::event_sink(key == kuv::no_target ? std::nullopt : std::optional(kuv::NodeId::unpack(key)),
                            std::move(event));
        });
        kuv::with_owner(owner, [&] { std::move(*build()).mount(root); });
        kuv::drain_effects();
    }

    void show_window() {
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(host); }));
    }

    void TearDown() override {
        SceneTest::TearDown();
        kuv::gtk::set_event_sink(nullptr);
        kuv::install_tree(nullptr);
        if (window) gtk_window_destroy(GTK_WINDOW(window));
    }

    // One turn of the program's loop: events, effects, and the layout the
    // program runs after each turn.
    static void turn() {
        g_main_context_iteration(nullptr, FALSE);
        kuv::drain_effects();
        kuv::tree::layout_if_needed();
    }

    static bool run_until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            turn();
        }
        return true;
    }

    static GtkWidget* widget(std::string_view element_id) {
        const auto node = kuv::tree::find_by_element_id(element_id);
        if (!node) return nullptr;
        return kuv::with_tree([&](kuv::Tree& tree) -> GtkWidget* {
            const auto view = tree.native_view(*node);
            return view ? static_cast<GtkWidget*>(view->get()) : nullptr;
        });
    }

    // Whether the element's widget is on screen: parts built once, such as
    // the item editor, stay in the window hidden while they have nothing to show.
    static bool shown(std::string_view element_id) {
        GtkWidget* found = widget(element_id);
        return found && gtk_widget_get_mapped(found);
    }

    // Presses the keys and answers whether the window saw one go up and the
    // work it queued has run: keys reach their widget through the X server,
    // so only the release tells that they came.
    bool press_until_taken(const kuv::gtk::testing::X11Input& input, const std::vector<std::string>& keys) {
        GtkEventController* watcher = gtk_event_controller_key_new();
        gtk_event_controller_set_propagation_phase(watcher, GTK_PHASE_CAPTURE);
        bool released = false;
        g_signal_connect_swapped(watcher, "key-released", G_CALLBACK(+[](bool* seen) { *seen = true; }), &released);
        gtk_widget_add_controller(window, watcher);
        input.press_keys(keys);
        const bool taken = run_until([&] { return released && !g_main_context_pending(nullptr); });
        gtk_widget_remove_controller(window, watcher);
        return taken;
    }
};

// The planner's whole window content, whose navigation keeps state of its
// own between tests.
class WorkspaceTest : public WindowTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        kuv::nav::reset();
    }
    void TearDown() override {
        WindowTest::TearDown();
        kuv::nav::reset();
    }
};

} // namespace ostrel::fixtures
