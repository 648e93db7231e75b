// A row swipe made with the pointer through the X server: the list's drag
// gesture offers the actions of the row the drag began on, beside that row.
#include "native_list_fixture.hpp"

#include "x11_clicks.hpp"

namespace {

using kuv::SwipeEdge;
namespace gtk_testing = kuv::gtk::testing;

class ListSwipeDrag : public gtk_testing::NativeListTest {
protected:
    GtkWidget* cell_at(std::uint64_t position) {
        for (const auto& row : snapshot().bound)
            if (row.position == position) return row.cell;
        return nullptr;
    }
    static GtkWidget* popover_of(GtkWidget* cell) {
        for (GtkWidget* child = gtk_widget_get_first_child(cell); child; child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_POPOVER(child)) return child;
        return nullptr;
    }
    // Presses on the middle of the widget, moves across by `dx` in steps
    // GTK sees one by one, and releases.
    void drag_across(GtkWidget* widget, int dx) {
        const gtk_testing::X11Input input;
        const gtk_testing::SurfacePoint at = gtk_testing::rest_pointer_on(widget, input);
        ASSERT_NE(at.window, 0UL);
        ASSERT_TRUE(gtk_testing::take_input(window));
        input.press();
        ASSERT_TRUE(gtk_testing::take_input(window));
        const int steps = 8;
        for (int step = 1; step <= steps; ++step) {
            input.move_to(at.window, at.x + dx * step / steps, at.y);
            ASSERT_TRUE(gtk_testing::take_input(window));
        }
        input.release();
        ASSERT_TRUE(gtk_testing::take_input(window));
    }
};

TEST_F(ListSwipeDrag, ADragAcrossARowOffersThatRowsActionsBesideIt) {
    gtk_testing::KeyedList source{20};
    std::vector<std::pair<std::uint64_t, SwipeEdge>> asked;
    auto driver = source.driver();
    driver->swipe = kuv::ListDriver::Swipe{
        [&asked](std::uint64_t row, SwipeEdge edge) {
            asked.emplace_back(row, edge);
            return std::vector<kuv::SwipeAction>{{"Delete", {}}};
        },
        [](std::uint64_t, SwipeEdge, std::uint64_t) {}};
    show_list(source, {}, driver);
    GtkWidget* cell = nullptr;
    ASSERT_TRUE(gtk_testing::run_until([&] { return (cell = cell_at(3)) != nullptr && gtk_widget_get_mapped(cell); }));

    drag_across(cell, -120);
    ASSERT_TRUE(gtk_testing::run_until([&] { return popover_of(cell) != nullptr; })) << "no actions offered";
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint64_t, SwipeEdge>>{{3, SwipeEdge::Trailing}}));
    for (std::uint64_t other : {2, 4}) {
        if (GtkWidget* neighbour = cell_at(other)) {
            EXPECT_EQ(popover_of(neighbour), nullptr) << "row " << other;
        }
    }
}

} // namespace
