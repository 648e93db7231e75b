// The item editor in a real GTK window: a person's typing, switching and
// clicking on the native widgets ends in the stored document.
#include "scene_fixture.hpp"

#include <ostrel/views/details_pane.hpp>

#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>

#include <adwaita.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>

namespace ostrel {
namespace {

using namespace fixtures;

class EditorWindowTest : public SceneTest {
protected:
    GtkWidget* window = nullptr;
    std::string task;

    void SetUp() override {
        static const bool ready = [] {
            if (!gtk_init_check()) return false;
            adw_init();
            return true;
        }();
        ASSERT_TRUE(ready) << "no display: run under xvfb-run";
        SceneTest::SetUp();

        window = gtk_window_new();
        GtkWidget* host = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), host);
        auto native = std::make_unique<kuv::gtk::NativeTree>();
        kuv::gtk::NativeTree* tree = native.get();
        kuv::install_tree(std::move(native));
        const kuv::NodeId root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(host, 480, 900); });
        kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
            kuv::event_sink(key == kuv::no_target ? std::nullopt : std::optional(kuv::NodeId::unpack(key)),
                            std::move(event));
        });

        task = create_in("inbox", DocumentKind::Task, "Water the plants");
        scene->selection.set(task);
        kuv::with_owner(owner, [&] { std::move(*details_pane(*scene)).mount(root); });
        kuv::drain_effects();
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(host); }));
    }

    void TearDown() override {
        SceneTest::TearDown();
        kuv::gtk::set_event_sink(nullptr);
        kuv::install_tree(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
    }

    static bool run_until(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            g_main_context_iteration(nullptr, FALSE);
            kuv::drain_effects();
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

    bool stored_is(std::string_view field, std::string_view value) const {
        const Documents documents = stored_documents();
        const auto found = documents.find(task);
        return found != documents.end() && found->second.get(field) == value;
    }
};

TEST_F(EditorWindowTest, TypingSwitchingAndTrashingOnTheNativeWidgetsReachTheStore) {
    GtkWidget* title = widget("item_title");
    ASSERT_TRUE(title && GTK_IS_EDITABLE(title));
    gtk_editable_set_text(GTK_EDITABLE(title), "Water the ferns");
    EXPECT_TRUE(run_until([&] { return stored_is("title", "Water the ferns"); }));

    GtkWidget* star = widget("item_star");
    ASSERT_TRUE(star && GTK_IS_SWITCH(star));
    gtk_switch_set_active(GTK_SWITCH(star), TRUE);
    EXPECT_TRUE(run_until([&] { return stored_is("star", "1"); }));

    GtkWidget* trash = widget("item_trash");
    ASSERT_TRUE(trash && GTK_IS_BUTTON(trash));
    g_signal_emit_by_name(trash, "clicked");
    EXPECT_TRUE(run_until([&] { return stored_is("trash", "1"); }));
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt);
    EXPECT_FALSE(kuv::tree::find_by_element_id("item_title")) << "the editor closed";
}

} // namespace
} // namespace ostrel
