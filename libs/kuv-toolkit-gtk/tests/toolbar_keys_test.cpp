// A header-bar button worked with real keys through the X server: Space and
// Enter act as the key goes down, as a shortcut does, so whatever the
// action opens has the keyboard before the next key a person types.
#include "../src/shell/header_items_private.hpp"
#include "app_fixture.hpp"
#include "menu_test_support.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include <string>
#include <vector>

namespace {

using kuv::gtk::testing::AppTest;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::X11Input;
using kuv::gtk::testing::run_until;

// The fixture builds a window with one toolbar button, packed through the NativeTree's header
// items, and waits until it is mapped. The test gives the window the X focus, then the button the
// keyboard focus within it, and sends keys through X11Input while an EventRecorder collects the
// actions. The order matters: keys go to whichever window has the X focus, and GTK passes them on
// to the focused widget.
class ToolbarKeys : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        kuv::AppConfig config;
        config.title = "Toolbar";
        config.default_size = {700, 300};
        built = kuv::gtk::build_window(application, config, std::nullopt);
        root = tree.mount_root(built.content_host, 700, 300);
        kuv::ToolbarItemSpec add;
        add.id = "add";
        add.title = "Add";
        add.kind = kuv::toolbar_kind::Button{};
        add.action = 11;
        ASSERT_TRUE(tree.pack_header_items(root, {kuv::ToolbarInsert{0, add}}));
        gtk_window_present(built.window);
        // The packed item hands back no widget, so the button is looked up by its tooltip, which
        // carries the item's title.
        button = kuv::gtk::testing::find_widget(built.header_bar, [](GtkWidget* found) {
            const char* tooltip = gtk_widget_get_tooltip_text(found);
            return GTK_IS_BUTTON(found) && tooltip && std::string(tooltip) == "Add";
        });
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(button); }));
    }
    void TearDown() override { gtk_window_destroy(built.window); }

    kuv::gtk::BuiltWindow built;
    kuv::gtk::NativeTree tree;
    kuv::NodeId root;
    GtkWidget* button = nullptr;
};

TEST_F(ToolbarKeys, SpaceAndEnterActAsTheKeyGoesDownAndOnceWhileHeld) {
    const X11Input input;
    input.focus(kuv::gtk::testing::surface_point(GTK_WIDGET(built.window)).window);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(built.window); }));
    gtk_widget_grab_focus(button);
    ASSERT_TRUE(run_until([&] { return gtk_root_get_focus(GTK_ROOT(built.window)) == button; }));
    EventRecorder recorder;
    for (const char* key : {"space", "Return"}) {
        SCOPED_TRACE(key);
        // Cleared for each key, so the count of one belongs to this key alone.
        recorder.events.clear();
        input.key(key, true);
        // The release has not been sent yet, so an action seen here can only come from the press.
        EXPECT_TRUE(run_until([&] { return recorder.of<kuv::ev::Action>().size() == 1; })) << "no action while the key is down";
        // Held down, the key repeats; the button acted once.
        input.key(key, true);
        input.key(key, false);
        input.key("Shift_L", true);
        input.key("Shift_L", false);
        // To show that no second action comes, the queue is first emptied and then turned ten more
        // times without blocking, which gives a late one the chance to arrive before the count.
        ASSERT_TRUE(run_until([&] { return !g_main_context_pending(nullptr); }));
        for (int turn = 0; turn < 10; ++turn) g_main_context_iteration(nullptr, FALSE);
        ASSERT_EQ(recorder.of<kuv::ev::Action>().size(), 1u);
        // 11 is the action given to the item in SetUp.
        EXPECT_EQ(recorder.of<kuv::ev::Action>()[0].second.id, 11u);
    }
}

} // namespace
