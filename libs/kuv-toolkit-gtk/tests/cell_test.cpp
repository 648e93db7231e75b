/*
 * Checks a container widget that either places its children at frames set for them or stretches
 * them over its whole area. Size requests are mostly read straight from a cell without a window,
 * while placement needs a real allocation, so those tests put the cell in a window and run the
 * main loop until it has a width. A child's frame feeds both the measured height and the
 * placement, and has to vanish with the child. The callbacks given to a cell capture locals of the
 * test by reference, so they serve only while that test runs.
 */
#include "gtk_fixture.hpp"

#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <vector>

namespace {

using kuv::gtk::cell::ChildFrame;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_until;

// Measures for no particular size in the other direction (-1). Each use also checks that minimum
// and natural size agree, so a cell asks for one size and offers no range.
int measured(GtkWidget* widget, GtkOrientation orientation) {
    int minimum = -1, natural = -1;
    gtk_widget_measure(widget, orientation, -1, &minimum, &natural, nullptr, nullptr);
    EXPECT_EQ(minimum, natural);
    return natural;
}

// The parent takes over the floating reference and is then the only owner, so the returned pointer
// is good only while the child stays in the cell. An empty box asks for no space of its own, so
// sizes seen in the tests come from frames, size requests or the cell.
GtkWidget* empty_child(GtkWidget* cell) {
    GtkWidget* child = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_parent(child, cell);
    return child;
}

class Cell : public GtkTest {
protected:
    // Shows the cell as the only content of a window of that size.
    GtkWidget* shown(GtkWidget* cell, int width, int height) {
        // The window owns the cell from here on, and TearDown destroys both. The fixture remembers
        // one window, so a test calls this once.
        m_window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(m_window), width, height);
        gtk_window_set_child(GTK_WINDOW(m_window), cell);
        gtk_window_present(GTK_WINDOW(m_window));
        EXPECT_TRUE(run_until([&] { return gtk_widget_get_width(cell) > 0; }));
        return cell;
    }
    void TearDown() override {
        if (m_window) gtk_window_destroy(GTK_WINDOW(m_window));
    }

private:
    GtkWidget* m_window = nullptr;
};

TEST_F(Cell, APlainCellMeasuresItsContentHeightOrItsFrames) {
    auto cell = kuv::gtk::GObjectPtr<GtkWidget>::adopt(kuv::gtk::cell::new_cell());
    EXPECT_TRUE(kuv::gtk::cell::is_cell(cell.get()));
    EXPECT_EQ(measured(cell.get(), GTK_ORIENTATION_VERTICAL), 0);
    // The height reaches down to the lowest frame edge, rounded up: the edges are at 0 + 10.2 =
    // 10.2 and 20 + 5.5 = 25.5, which gives 26.
    kuv::gtk::cell::set_child_frame(cell.get(), empty_child(cell.get()), {0, 0, 50, 10.2});
    kuv::gtk::cell::set_child_frame(cell.get(), empty_child(cell.get()), {0, 20, 50, 5.5});
    EXPECT_EQ(measured(cell.get(), GTK_ORIENTATION_VERTICAL), 26);
    EXPECT_EQ(measured(cell.get(), GTK_ORIENTATION_HORIZONTAL), 0) << "cells take the width they are given";

    // A positive content height wins over the frames, even though they are still set, and is
    // rounded up too: 33.1 gives 34.
    double content = 33.1;
    kuv::gtk::cell::set_layout(cell.get(), [](GtkWidget*, double) {}, [&](GtkWidget*) { return content; });
    // GTK keeps measurements until a resize is queued, as the framework does after each layout change.
    gtk_widget_queue_resize(cell.get());
    EXPECT_EQ(measured(cell.get(), GTK_ORIENTATION_VERTICAL), 34);
    // Zero and negative heights both mean that there is no content height, and the cell goes back
    // to its frames' 26.
    for (const double fallback : {0.0, -5.0}) {
        content = fallback;
        gtk_widget_queue_resize(cell.get());
        EXPECT_EQ(measured(cell.get(), GTK_ORIENTATION_VERTICAL), 26);
    }
}

TEST_F(Cell, ChildrenGoToTheirFramesAndRelayoutRunsOncePerWidth) {
    GtkWidget* cell = kuv::gtk::cell::new_cell();
    GtkWidget* framed = empty_child(cell);
    GtkWidget* unframed = empty_child(cell);
    std::vector<double> widths;
    // The layout callback sets a frame while the cell is being allocated, and that frame has to
    // count in the same pass. The height callback returns 0, which leaves the height to the
    // frames.
    kuv::gtk::cell::set_layout(
        cell,
        [&](GtkWidget* laid_out, double width) {
            widths.push_back(width);
            kuv::gtk::cell::set_child_frame(laid_out, framed, {4, 6, 30.5, 10.4});
        },
        [](GtkWidget*) { return 0.0; });
    EXPECT_TRUE(widths.empty()) << "a cell without width waits for its first allocation";
    shown(cell, 200, 100);
    EXPECT_EQ(widths, std::vector<double>{200});
    // Placed sizes go to the nearest whole pixel, 30.5 to 31 and 10.4 to 10, unlike the measured
    // height, which is rounded up.
    EXPECT_EQ(gtk_widget_get_width(framed), 31);
    EXPECT_EQ(gtk_widget_get_height(framed), 10);
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(framed, cell, &bounds));
    EXPECT_FLOAT_EQ(bounds.origin.x, 4);
    EXPECT_FLOAT_EQ(bounds.origin.y, 6);
    EXPECT_EQ(gtk_widget_get_width(unframed), 0);

    // Forces another allocation at an unchanged size, so a second entry in widths would mean that
    // the cell does not compare the width with the last one.
    gtk_widget_queue_allocate(cell);
    ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(cell));
    EXPECT_EQ(widths, std::vector<double>{200}) << "the same width does not relayout again";
}

TEST_F(Cell, AFillCellStretchesItsChildrenAndReportsItsSize) {
    GtkWidget* cell = kuv::gtk::cell::new_fill_cell();
    EXPECT_EQ(gtk_widget_get_overflow(cell), GTK_OVERFLOW_HIDDEN);
    GtkWidget* child = empty_child(cell);
    GtkWidget* wide = empty_child(cell);
    // Wider than the 300 pixel window. The cell still measures 0, so this minimum does not push
    // the window wider; the child sticks out instead and the hidden overflow clips it.
    gtk_widget_set_size_request(wide, 500, 10);
    EXPECT_EQ(measured(cell, GTK_ORIENTATION_HORIZONTAL), 0);
    EXPECT_EQ(measured(cell, GTK_ORIENTATION_VERTICAL), 0);
    std::vector<std::pair<int, int>> allocations;
    kuv::gtk::cell::set_allocate_hook(cell, [&](int width, int height) { allocations.emplace_back(width, height); });
    shown(cell, 300, 120);
    ASSERT_FALSE(allocations.empty());
    // Only the last allocation counts, since a window may be given its size in more than one step.
    EXPECT_EQ(allocations.back(), (std::pair{300, 120}));
    EXPECT_EQ(gtk_widget_get_width(child), 300);
    EXPECT_EQ(gtk_widget_get_height(child), 120);
    EXPECT_EQ(gtk_widget_get_width(wide), 500) << "never below the child's minimum";
}

TEST_F(Cell, AFrameGoesWithItsChild) {
    auto cell = kuv::gtk::GObjectPtr<GtkWidget>::adopt(kuv::gtk::cell::new_cell());
    GtkWidget* child = empty_child(cell.get());
    kuv::gtk::cell::set_child_frame(cell.get(), child, {0, 0, 10, 40});
    EXPECT_EQ(measured(cell.get(), GTK_ORIENTATION_VERTICAL), 40);
    // Dropping that reference destroys the child. A frame left behind would keep the height at 40.
    gtk_widget_unparent(child);  // the cell held the only reference
    EXPECT_EQ(measured(cell.get(), GTK_ORIENTATION_VERTICAL), 0);

    GtkWidget* removed = empty_child(cell.get());
    kuv::gtk::cell::set_child_frame(cell.get(), removed, {0, 0, 10, 40});
    // This reference keeps the child alive past its removal, so its parent can be asked for and
    // the frame is seen to go although the child still exists.
    g_object_ref(removed);
    kuv::gtk::cell::remove_child(cell.get(), removed);
    EXPECT_EQ(gtk_widget_get_parent(removed), nullptr);
    EXPECT_EQ(measured(cell.get(), GTK_ORIENTATION_VERTICAL), 0);
    g_object_unref(removed);
}

// The layout places every child again on each pass, mostly where it stood:
// GTK would lay the window out again for each of them.
TEST_F(Cell, AFrameSetWhereTheChildStandsAsksGtkForNoNewLayout) {
    GtkWidget* cell = kuv::gtk::cell::new_cell();
    GtkWidget* child = empty_child(cell);
    kuv::gtk::cell::set_child_frame(cell, child, {10, 5, 50, 20});
    const auto counter = kuv::gtk::testing::layout_counter(cell);
    shown(counter.box, 300, 120);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(child) == 50; }));
    // The window's configuration from the display server comes in, and the
    // frame of the next tick has laid out all that was asked before it.
    ASSERT_TRUE(kuv::gtk::testing::take_display_events());
    ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(cell) && kuv::gtk::testing::run_to_next_frame(cell));
    // The baseline has to be taken after the window has settled, or a late layout of its own would
    // be counted against the repeated frame.
    const int settled = *counter.layouts;

    kuv::gtk::cell::set_child_frame(cell, child, {10, 5, 50, 20});
    ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(cell) && kuv::gtk::testing::run_to_next_frame(cell));
    EXPECT_EQ(*counter.layouts, settled);

    // A changed width, 50 to 80, must raise the count. This also shows that the counter works,
    // without which the equality above would prove nothing.
    kuv::gtk::cell::set_child_frame(cell, child, {10, 5, 80, 20});
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_width(child) == 80; }));
    EXPECT_GT(*counter.layouts, settled);
}

} // namespace
