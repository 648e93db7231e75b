// Presses on a row that has a context menu, made through the X server as a
// person makes them: a short click never becomes a long press, not even
// when the click takes the row out of its window (a completed task leaving
// its list), and a press whose row left the window opens no menu.
#include "menu_test_support.hpp"

#include "../src/menus/menus_private.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/menus.hpp>

#include <chrono>
#include <memory>

#include "x11_clicks.hpp"

namespace kuv::gtk::testing {
namespace {

using namespace std::chrono_literals;

GtkGesture* long_press_of(GtkWidget* widget) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    GtkGesture* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_GESTURE_LONG_PRESS(controller)) found = GTK_GESTURE(controller);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

// A window with one row: a box with a context menu holding a round
// completion button.
class ShortPresses : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        window = gtk_window_new();
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(window), 300, 160);
        fixed = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), fixed);
        row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
        gtk_widget_set_size_request(row, 240, 80);
        mark = gtk_button_new_with_label("○");
        gtk_widget_set_size_request(mark, 60, 60);
        gtk_box_append(GTK_BOX(row), mark);
        gtk_fixed_put(GTK_FIXED(fixed), row, 20, 20);
        kept_row = GObjectPtr<GtkWidget>::share(row);
        detail::set_context_menu_builder(row, std::make_shared<const MenuBuilder>([this](ev::Point) {
            ++menus_built;
            return MenuModel{menu_row("Delete", 50)};
        }));
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(mark) && gtk_widget_get_width(mark) > 0; }));
    }
    void TearDown() override { gtk_window_destroy(GTK_WINDOW(window)); }

public:
    // The row leaves the window as a completed task's row leaves its list;
    // the test still holds it.
    void take_row_away() {
        if (gtk_widget_get_parent(row) == fixed) gtk_fixed_remove(GTK_FIXED(fixed), row);
    }
    void put_row_back() {
        if (gtk_widget_get_parent(row) == nullptr) gtk_fixed_put(GTK_FIXED(fixed), row, 20, 20);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(row) && gtk_widget_get_width(row) > 0; }));
    }
    // The row's content built anew, as a row whose item changed is.
    void build_row_again() {
        gtk_box_remove(GTK_BOX(row), mark);
        mark = gtk_button_new_with_label("●");
        gtk_widget_set_size_request(mark, 60, 60);
        gtk_box_prepend(GTK_BOX(row), mark);
    }
    void close_menus() {
        for (GtkWidget* child = gtk_widget_get_first_child(row); child; child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_POPOVER(child)) gtk_popover_popdown(GTK_POPOVER(child));
        ASSERT_TRUE(run_until([&] { return !menu_shown(); }));
    }
    bool menu_shown() const {
        for (GtkWidget* child = gtk_widget_get_first_child(row); child; child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_POPOVER(child) && gtk_widget_get_mapped(child)) return true;
        return false;
    }
    // Nothing can be waited for when nothing is to happen: past twice the
    // long-press time, a press that was to become long would have.
    static void outwait_a_long_press() { run_for(2 * long_press_time() + 300ms); }
    // A click on the mark that also does this to its row opens no menu.
    void click_mark_that(void (*then)(ShortPresses*)) {
        int clicks = 0;
        g_signal_connect_swapped(mark, "clicked", G_CALLBACK(then), this);
        const gulong counting = g_signal_connect_swapped(mark, "clicked", G_CALLBACK(+[](int* count) { ++*count; }), &clicks);
        click_widget(mark);
        const bool clicked = run_until([&] { return clicks == 1; });
        g_signal_handler_disconnect(mark, counting);
        ASSERT_TRUE(clicked);
        outwait_a_long_press();
        EXPECT_EQ(menus_built, 0);
        EXPECT_FALSE(menu_shown());
    }

    GtkWidget* window = nullptr;
    GtkWidget* fixed = nullptr;
    GtkWidget* row = nullptr;
    GtkWidget* mark = nullptr;
    GObjectPtr<GtkWidget> kept_row;
    int menus_built = 0;
};

TEST_F(ShortPresses, AHeldPressOpensTheMenuAndAShortClickDoesNot) {
    click_widget(row);
    outwait_a_long_press();
    EXPECT_EQ(menus_built, 0);
    EXPECT_FALSE(menu_shown());

    hold_widget(row, 2 * long_press_time());
    ASSERT_TRUE(run_until([&] { return menu_shown(); }));
    EXPECT_EQ(menus_built, 1);
    // An open menu holds the pointer: it goes before the window does.
    close_menus();
}

TEST_F(ShortPresses, AClickThatTakesItsRowOutOfTheWindowOpensNoMenu) {
    click_mark_that(+[](ShortPresses* test) { test->take_row_away(); });
}

// A completed task's row stays but is built again: its mark goes while the
// click that pressed it ends.
TEST_F(ShortPresses, AClickThatBuildsItsRowAgainOpensNoMenu) {
    click_mark_that(+[](ShortPresses* test) { test->build_row_again(); });

    hold_widget(row, 2 * long_press_time());
    ASSERT_TRUE(run_until([&] { return menu_shown(); })) << "a held press on the rebuilt row opens its menu";
    close_menus();
}

TEST_F(ShortPresses, APressHeldWhileItsRowLeavesTheWindowOpensNoMenu) {
    const SurfacePoint at = surface_point(row);
    const X11Input input;
    input.focus(at.window);
    input.move_to(at.window, at.x, at.y);
    // The row must leave while the press is still short. A busy machine may
    // hold the test up past the long-press time; then the press is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        put_row_back();
        const auto pressed_at = std::chrono::steady_clock::now();
        input.press();
        ASSERT_TRUE(take_display_events());
        run_for(long_press_time() / 4);
        take_row_away();
        if (std::chrono::steady_clock::now() - pressed_at < long_press_time()) break;
        input.release();
        put_row_back();
        close_menus();
        menus_built = 0;
    }
    outwait_a_long_press();
    input.release();
    run_for(100ms);
    EXPECT_EQ(menus_built, 0);
    EXPECT_FALSE(menu_shown());
}

// However its gesture comes to fire, a row outside the window gets no menu.
TEST_F(ShortPresses, ALongPressReportedForARowOutsideTheWindowOpensNothing) {
    GtkGesture* long_press = long_press_of(row);
    ASSERT_NE(long_press, nullptr);
    take_row_away();
    g_signal_emit_by_name(long_press, "pressed", 10.0, 10.0);
    run_for(100ms);
    EXPECT_EQ(menus_built, 0);
    EXPECT_FALSE(menu_shown());
    EXPECT_EQ(gtk_widget_get_first_child(row), mark) << "no popover was parented to the row";
}

TEST_F(ShortPresses, AMenuIsNotPoppedUpOverAWidgetOutsideAWindow) {
    GtkWidget* popover = popover_menu_for(row, {menu_row("Delete", 50)});
    take_row_away();
    popup_menu(popover, 0, 0, 10, 10);
    run_for(100ms);
    EXPECT_FALSE(gtk_widget_get_visible(popover));
    EXPECT_FALSE(gtk_widget_get_realized(popover));
}

} // namespace
} // namespace kuv::gtk::testing
