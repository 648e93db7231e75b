// A list view's scrolling under the user's hand, through the X server: the
// user's wheel, press or navigation key during an animated row scroll ends
// it where it stands, and the wheel over the pinned header scrolls the rows
// beneath.
#include "native_list_fixture.hpp"

#include <cmath>

#include "x11_clicks.hpp"

namespace {

using kuv::gtk::testing::KeyedList;
using kuv::gtk::testing::run_until;
namespace gtk_testing = kuv::gtk::testing;

class ListScrollInput : public gtk_testing::NativeListTest {
protected:
    GtkAdjustment* vertical() { return gtk_scrolled_window_get_vadjustment(kuv::gtk::lists::scrolled_window_of(outer)); }
    // Turns the main loop only once the display's events are in: the input
    // made so far is handled before the next frame.
    void take_events_first() { gdk_display_sync(gdk_display_get_default()); }
};

TEST_F(ListScrollInput, AWheelStepAPressOrAKeyDuringAnAnimatedRowScrollEndsIt) {
    constexpr std::uint64_t far_row = 400;
    // A button, or a key when one is named.
    struct Case {
        const char* what;
        unsigned button;
        const char* key;
    };
    KeyedList source(500);
    show_list(source);
    const gtk_testing::X11Input input;
    const gtk_testing::SurfacePoint at = gtk_testing::rest_pointer_on(outer, input);
    ASSERT_NE(at.window, 0UL);
    ASSERT_TRUE(gtk_testing::take_input(window));
    for (const Case c : {Case{"wheel down", 5, nullptr}, Case{"wheel up at the top", 4, nullptr}, Case{"press", 1, nullptr},
                         Case{"page down", 0, "Page_Down"}}) {
        SCOPED_TRACE(c.what);
        gtk_adjustment_set_value(vertical(), 0);
        ASSERT_TRUE(run_until([&] { return lists_settled() && gtk_adjustment_get_value(vertical()) == 0; }));
        if (c.key) {
            ASSERT_TRUE(kuv::gtk::lists::focus_list(outer));
        }
        kuv::gtk::lists::scroll_to_row(outer, far_row, kuv::gtk::lists::RowAlignment::Start, true);
        if (c.key) {
            input.press_keys({c.key});
        } else {
            input.click(at.window, at.x, at.y, c.button);
        }
        take_events_first();
        ASSERT_TRUE(run_until([&] { return lists_settled(); })) << "the row scroll never ended";
        EXPECT_FALSE(row_in_view(far_row)) << "the scroll went on to its row";
        EXPECT_LT(gtk_adjustment_get_value(vertical()), 44.0 * far_row / 2);
    }
}

TEST_F(ListScrollInput, TheWheelOverThePinnedHeaderScrollsTheRowsBeneath) {
    KeyedList source(60);
    show_sectioned(source, {.sectioned = true});
    ASSERT_TRUE(run_until([&] { return snapshot().rows == 66 && !snapshot().bound.empty(); }));
    kuv::gtk::lists::scroll_to_row(outer, 22, kuv::gtk::lists::RowAlignment::Start, false);
    ASSERT_TRUE(run_until([&] { return lists_settled() && row_in_view(22); }));
    gtk_adjustment_set_value(vertical(), gtk_adjustment_get_value(vertical()) + 5);
    GtkWidget* copy = nullptr;
    ASSERT_TRUE(run_until([&] {
        copy = kuv::gtk::lists::pinned_header_of(outer);
        return copy && gtk_widget_get_visible(copy) && cell_text(copy) == section_text(2) && gtk_widget_get_height(copy) > 0;
    }));
    // One wheel step down over the copy.
    const gtk_testing::SurfacePoint at = gtk_testing::surface_point(copy);
    ASSERT_NE(at.window, 0UL);
    const double before = gtk_adjustment_get_value(vertical());
    gtk_testing::X11Input().click(at.window, at.x, at.y, 5);
    ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_value(vertical()) != before; }))
        << "the copy took the wheel for itself";
    ASSERT_TRUE(gtk_testing::take_input(window));
    const double page = gtk_adjustment_get_page_size(vertical());
    EXPECT_NEAR(gtk_adjustment_get_value(vertical()) - before, std::pow(page, 2.0 / 3.0), 1.0)
        << "a wheel step moves the rows by the page's size to the power 2/3, as over the rows";
}

} // namespace
