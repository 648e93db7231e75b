// The preferences dialog kind of window on a real display: built as
// libadwaita's preferences window over the main window, found from its root
// node, and closed with Escape like any other window, which the framework
// hears.
#include "main_window_fixture.hpp"

#include <kuv/reactive/owner.hpp>
#include <kuv/toolkit-gtk/preferences_window.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk/x11/gdkx.h>

#include <vector>

namespace kuv::gtk::testing {
namespace {

// The shown window registered for the node, none while there is none.
GtkWindow* window_of_node(NodeId node) {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* at = windows; at && !found; at = at->next) {
        const auto entry = window_entry_for(GTK_WINDOW(at->data));
        if (entry && entry->node_key == node.packed() && gtk_widget_get_visible(GTK_WIDGET(at->data)))
            found = GTK_WINDOW(at->data);
    }
    g_list_free(windows);
    return found;
}

class PreferencesWindowTest : public MainWindowTest {
protected:
    void TearDown() override {
        for (GtkWindow* window : opened) gtk_window_destroy(window);
        MainWindowTest::TearDown();
    }

    // Opens a window of the kind through the tree; its root node.
    NodeId open(std::uint8_t kind) {
        AppConfig description;
        description.title = "Preferences";
        description.default_size = {480, 600};
        description.attached = kind;
        const WindowPresentation presented = tree->present_window(description, kind);
        EXPECT_EQ(presented.outcome, WindowOutcome::Created);
        if (GtkWindow* window = window_of_node(presented.root)) opened.push_back(window);
        return presented.root;
    }

    std::vector<GtkWindow*> opened;
};

TEST_F(PreferencesWindowTest, OnlyThePreferencesKindIsAPreferencesWindowAndItStandsOverTheMainWindow) {
    const NodeId preferences = open(kPreferencesDialogWindow);
    const NodeId attached = open(1);
    GtkWindow* window = window_of_node(preferences);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(ADW_IS_PREFERENCES_WINDOW(window));
    EXPECT_STREQ(gtk_window_get_title(window), "Preferences");
    EXPECT_EQ(gtk_window_get_transient_for(window), main_window);
    EXPECT_EQ(GTK_WINDOW(preferences_window_for(preferences.packed())), window);

    GtkWindow* other = window_of_node(attached);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(ADW_IS_PREFERENCES_WINDOW(other));
    EXPECT_EQ(preferences_window_for(attached.packed()), nullptr);
    EXPECT_EQ(preferences_window_for(main_root.packed()), nullptr);
}

TEST_F(PreferencesWindowTest, EscapeClosesItAndTheFrameworkHearsTheCloseRequest) {
    EventRecorder recorder;
    const NodeId preferences = open(kPreferencesDialogWindow);
    GtkWindow* window = window_of_node(preferences);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
    X11Input input;
    input.focus(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))));
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(window); }));

    input.press_keys({"Escape"});
    ASSERT_TRUE(run_until([&] { return !recorder.of<ev::WindowCloseRequested>().empty(); }));
    EXPECT_EQ(recorder.of<ev::WindowCloseRequested>().front().first, preferences.packed());
    opened.clear();  // closed, and gone with its last reference
}

} // namespace
} // namespace kuv::gtk::testing
