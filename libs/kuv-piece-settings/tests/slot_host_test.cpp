// The slot host's size: what it asks for, what its child gets, and the
// widths it reports, with real widgets on the virtual display.
#include <kuv/piece-settings-gtk/slot_host.hpp>

#include <gtest/gtest.h>

#include <vector>

#include "gtk_fixture.hpp"

namespace kuv::settings::gtk {
namespace {

// Measures and allocates a slot host directly, without a window, and checks the size it asks for,
// the size its child gets and the widths handed to its callback. Each test gets its host from one
// helper, which takes a strong reference that the test has to drop at its end. The child pointer
// is only borrowed, since the host unparents its child on disposal.
class SlotHostTest : public kuv::gtk::testing::GtkTest {
protected:
    // A host holding a child that needs 120 by 40.
    GtkWidget* host_with_child(bool follow_child_height) {
        GtkWidget* host = g_object_ref_sink(new_slot_host(follow_child_height));
        child = gtk_label_new("");
        gtk_widget_set_size_request(child, 120, 40);
        gtk_widget_set_parent(child, host);
        return host;
    }
    static std::pair<int, int> measured(GtkWidget* widget, GtkOrientation orientation, int for_size = -1) {
        int minimum = -1, natural = -1;
        gtk_widget_measure(widget, orientation, for_size, &minimum, &natural, nullptr, nullptr);
        return {minimum, natural};
    }

    GtkWidget* child = nullptr;
};

TEST_F(SlotHostTest, AHostNotFollowingItsChildAsksForNothingYetGivesTheChildItsMinimum) {
    GtkWidget* host = host_with_child(false);
    EXPECT_EQ(measured(host, GTK_ORIENTATION_HORIZONTAL), std::pair(0, 0));
    EXPECT_EQ(measured(host, GTK_ORIENTATION_VERTICAL), std::pair(0, 0));
    // The child gets the larger of the host's size and its own minimum on each axis: 50 by 10
    // becomes 120 by 40, while 300 by 90 exceeds both minimums and passes through.
    gtk_widget_allocate(host, 50, 10, -1, nullptr);
    EXPECT_EQ(gtk_widget_get_width(child), 120);
    EXPECT_EQ(gtk_widget_get_height(child), 40);
    gtk_widget_allocate(host, 300, 90, -1, nullptr);
    EXPECT_EQ(gtk_widget_get_width(child), 300) << "a larger host gives the child all of it";
    EXPECT_EQ(gtk_widget_get_height(child), 90);
    g_object_unref(host);
}

TEST_F(SlotHostTest, AHostFollowingItsChildReportsItsHeightButNoWidth) {
    GtkWidget* host = host_with_child(true);
    EXPECT_EQ(measured(host, GTK_ORIENTATION_HORIZONTAL), std::pair(0, 0));
    EXPECT_EQ(measured(host, GTK_ORIENTATION_VERTICAL, 200), std::pair(40, 40));
    g_object_unref(host);
}

TEST_F(SlotHostTest, EveryAllocationReportsTheHostsWidthAndACallbackMayReplaceItself) {
    GtkWidget* host = host_with_child(true);
    std::vector<int> widths;
    set_width_callback(host, [&](int width) {
        widths.push_back(width);
        // The replacement is installed while the outer callback runs, so 70 is still recorded by
        // the outer one. The next width reaches the new callback, whose negated -80 shows which of
        // the two ran.
        if (width == 70) set_width_callback(host, [&](int later) { widths.push_back(-later); });
    });
    gtk_widget_allocate(host, 50, 40, -1, nullptr);
    // The same width again (a taller allocation): reported again.
    gtk_widget_allocate(host, 50, 60, -1, nullptr);
    gtk_widget_allocate(host, 70, 40, -1, nullptr);
    gtk_widget_allocate(host, 80, 40, -1, nullptr);
    EXPECT_EQ(widths, (std::vector<int>{50, 50, 70, -80})) << "the host's width, not the child's, each time";
    g_object_unref(host);
}

TEST_F(SlotHostTest, DisposingTheHostUnparentsItsChild) {
    GtkWidget* host = host_with_child(true);
    // Unparenting drops the parent's reference; without this extra one the child could be freed
    // before the checks below read it.
    g_object_ref(child);
    g_object_unref(host);
    EXPECT_EQ(gtk_widget_get_parent(child), nullptr);
    EXPECT_FALSE(is_slot_host(child));
    g_object_unref(child);
}

} // namespace
} // namespace kuv::settings::gtk
