// Window controls and drag regions on real application windows.
#include "app_fixture.hpp"

#include <kuv/core/layout_delegate.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/title_bar.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include <string>
#include <vector>

namespace {

using kuv::gtk::testing::AppTest;
namespace option = kuv::gtk::window_option;

// The tests make real windows with build_window, change them through apply_window_option or a
// NativeTree, and read the outcome from the GTK widgets: the decoration layout strings they hold,
// or the type names of the event controllers attached to them. The fixture fixes the global
// decoration layout before a window is built, so the expected strings do not depend on the
// desktop, and restores it after the windows are destroyed. The model of controllers and each item
// fetched from it are owned references, released here once the names are copied.
std::vector<std::string> controller_types(GtkWidget* widget) {
    std::vector<std::string> types;
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        types.emplace_back(G_OBJECT_TYPE_NAME(controller));
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return types;
}

std::size_t count_of(const std::vector<std::string>& types, const char* type) {
    return static_cast<std::size_t>(std::count(types.begin(), types.end(), type));
}

class TitleBar : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The string is a copy that the fixture owns; TearDown hands it back to the settings and
        // then frees it.
        g_object_get(gtk_settings_get_default(), "gtk-decoration-layout", &m_saved_layout, nullptr);
        // The part before the colon is the start side, the part after it the end side. With every
        // control listed, whatever is gone from a window's layout was removed by its own options.
        g_object_set(gtk_settings_get_default(), "gtk-decoration-layout", "menu:minimize,maximize,close", nullptr);
    }
    void TearDown() override {
        for (GtkWindow* window : m_windows) gtk_window_destroy(window);
        g_object_set(gtk_settings_get_default(), "gtk-decoration-layout", m_saved_layout, nullptr);
        g_free(m_saved_layout);
    }
    kuv::gtk::BuiltWindow build(std::uint8_t title_bar_style) {
        kuv::AppConfig config;
        config.title = "Controls";
        config.default_size = {400, 300};
        config.title_bar_style = title_bar_style;
        auto built = kuv::gtk::build_window(application, config, std::nullopt);
        // Recorded at once, so that TearDown destroys the window even when a failed assertion ends
        // the test early.
        m_windows.push_back(built.window);
        return built;
    }

private:
    std::vector<GtkWindow*> m_windows;
    gchar* m_saved_layout = nullptr;
};

TEST_F(TitleBar, TheHeaderBarShowsOnlyTheControlsTheWindowAllows) {
    const auto built = build(0);
    // Reads the header bar anew on each call, so each check sees the effect of the option applied
    // just before it.
    const auto layout = [&] {
        return std::string(adw_header_bar_get_decoration_layout(ADW_HEADER_BAR(built.header_bar)));
    };
    kuv::gtk::apply_window_option(built.window, option::Minimizable{false});
    EXPECT_EQ(layout(), "menu:maximize,close");
    kuv::gtk::apply_window_option(built.window, option::Maximizable{false});
    EXPECT_EQ(layout(), "menu:close");
    kuv::gtk::apply_window_option(built.window, option::Closable{false});
    EXPECT_EQ(layout(), "menu:");
    EXPECT_FALSE(gtk_window_get_deletable(built.window));
    kuv::gtk::apply_window_option(built.window, option::Closable{true});
    kuv::gtk::apply_window_option(built.window, option::Minimizable{true});
    // Close was allowed again before minimize, yet minimize stands first: the order is that of the
    // setting, not of the calls. Maximize stays out because its option is still false.
    EXPECT_EQ(layout(), "menu:minimize,close");
}

TEST_F(TitleBar, OverlayWindowControlsFollowTheSameLayout) {
    const auto built = build(1);
    kuv::gtk::apply_window_option(built.window, option::Maximizable{false});
    std::vector<std::string> layouts;
    // A walk over the whole widget tree with an explicit stack, since the overlay controls sit at
    // a depth the test does not assume.
    std::vector<GtkWidget*> pending{GTK_WIDGET(built.window)};
    while (!pending.empty()) {
        GtkWidget* widget = pending.back();
        pending.pop_back();
        if (GTK_IS_WINDOW_CONTROLS(widget))
            layouts.emplace_back(gtk_window_controls_get_decoration_layout(GTK_WINDOW_CONTROLS(widget)));
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
            pending.push_back(child);
    }
    // There are two sets of controls, one for each side of the window. Both carry the full layout
    // string, and GTK shows from it only the part for the side each one is on.
    EXPECT_EQ(layouts, (std::vector<std::string>{"menu:minimize,close", "menu:minimize,close"}));
    // A plain GTK window, not made by build_window, has no layout to update and is answered with
    // false.
    EXPECT_FALSE(kuv::gtk::update_decoration_layout(GTK_WINDOW(gtk_window_new())));
}

TEST_F(TitleBar, ADragRegionCarriesOnePairOfGesturesUntilItIsTakenAway) {
    const auto built = build(0);
    kuv::gtk::NativeTree tree;
    const kuv::Owner owner = kuv::create_owner();
    const kuv::NodeId root = tree.mount_root(built.content_host, 400, 300);
    // Makes a container node with a widget of its own or without one; both kinds are needed, as
    // the gestures can only be attached to a widget.
    const auto node = [&](bool native) {
        return tree.create_node("kuv.container", kuv::AnyValue{}, std::make_shared<kuv::IntrinsicDelegate>(), {},
                                native ? kuv::NativeView::Own : kuv::NativeView::Without,
                                kuv::MeasureBoundary::Passes, owner);
    };
    const kuv::NodeId background = node(true);
    tree.append_child(root, background);
    GtkWidget* widget = static_cast<GtkWidget*>(tree.native_view(background)->get());
    // The widget may have controllers already, so the later counts are taken relative to this
    // list.
    const auto before = controller_types(widget);

    tree.window_drag_region(background, true);
    // Asking twice must not attach a second pair, which would answer each press twice.
    tree.window_drag_region(background, true);
    const auto region = controller_types(widget);
    EXPECT_EQ(count_of(region, "GtkGestureDrag"), count_of(before, "GtkGestureDrag") + 1);
    EXPECT_EQ(count_of(region, "GtkGestureClick"), count_of(before, "GtkGestureClick") + 1);
    tree.window_drag_region(background, false);
    // The list must match in full and in order: the pair is gone and the controllers that were
    // there before are untouched.
    EXPECT_EQ(controller_types(widget), before);

    // A node without a native view below it is only warned about.
    const kuv::NodeId empty = node(false);
    tree.append_child(root, empty);
    tree.window_drag_region(empty, true);
    kuv::dispose_owner(owner);
}

} // namespace
