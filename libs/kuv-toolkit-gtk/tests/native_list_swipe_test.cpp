// Row swipe actions through the list's real drag gesture: a long enough
// drag across a row offers that edge's actions, pressing one runs it.
#include "native_list_fixture.hpp"

namespace {

using kuv::NodeId;
using kuv::SwipeEdge;
using kuv::gtk::testing::KeyedList;
using kuv::gtk::testing::NativeListTest;
using kuv::gtk::testing::run_until;

// One action press as the driver's callback received it. The defaulted equality lets a test
// compare the whole list of presses at once.
struct Press {
    std::uint64_t row;
    SwipeEdge edge;
    std::uint64_t action;
    friend bool operator==(const Press&, const Press&) = default;
};

class NativeListSwipe : public NativeListTest {
protected:
    // The base fixture is set up first, since show_list belongs to it. The swipe callbacks are in
    // the driver before the list is shown with it.
    void SetUp() override {
        NativeListTest::SetUp();
        auto driver = source.driver();
        driver->swipe = kuv::ListDriver::Swipe{
            [](std::uint64_t, SwipeEdge edge) {
                // An empty list means the edge has nothing to offer. The other edge offers two
                // actions, reported by index: Delete is 0, Flag is 1.
                if (edge == SwipeEdge::Leading) return std::vector<kuv::SwipeAction>{};
                return std::vector<kuv::SwipeAction>{{"Delete", {}}, {"Flag", {}}};
            },
            [this](std::uint64_t row, SwipeEdge edge, std::uint64_t action) { presses.push_back({row, edge, action}); }};
        show_list(source, {}, driver);
    }

    GtkWidget* cell_at(std::uint64_t position) {
        for (const auto& row : snapshot().bound)
            if (row.position == position) return row.cell;
        return nullptr;
    }
    // The list's drag gesture, begun on the middle of the cell.
    GtkPopover* swipe(GtkWidget* cell, double dx, double dy) {
        // The gesture sits on the list view, not on the cell, so the cell's middle is converted to
        // the view's coordinates before it is used as the start of the drag.
        GtkWidget* view = GTK_WIDGET(kuv::gtk::lists::list_view_of(outer));
        graphene_point_t middle{};
        const graphene_point_t in_cell = GRAPHENE_POINT_INIT(static_cast<float>(gtk_widget_get_width(cell)) / 2,
                                                             static_cast<float>(gtk_widget_get_height(cell)) / 2);
        EXPECT_TRUE(gtk_widget_compute_point(cell, view, &in_cell, &middle));
        // The model and each item taken from it come with a reference of their own, hence the
        // unref per item and the one after the loop.
        GListModel* controllers = gtk_widget_observe_controllers(view);
        for (guint n = 0; n < g_list_model_get_n_items(controllers); ++n) {
            auto* controller = g_list_model_get_item(controllers, n);
            if (GTK_IS_GESTURE_DRAG(controller)) {
                // The drag-begin signal carries the start point, while drag-end carries the offset
                // from it, so dx and dy go in unchanged.
                g_signal_emit_by_name(controller, "drag-begin", static_cast<double>(middle.x), static_cast<double>(middle.y));
                g_signal_emit_by_name(controller, "drag-end", dx, dy);
            }
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        // Offered actions appear as a popover among the cell's direct children; null tells the
        // caller that none is there.
        for (GtkWidget* child = gtk_widget_get_first_child(cell); child; child = gtk_widget_get_next_sibling(child))
            if (GTK_IS_POPOVER(child)) return GTK_POPOVER(child);
        return nullptr;
    }

    KeyedList source{20};
    std::vector<Press> presses;
};

TEST_F(NativeListSwipe, ALongDragAcrossARowOffersThatEdgesActions) {
    GtkWidget* cell = cell_at(2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(swipe(cell, -20, 0), nullptr) << "too short";
    EXPECT_EQ(swipe(cell, -60, 90), nullptr) << "more along than across";
    EXPECT_EQ(swipe(cell, 100, 0), nullptr) << "the leading edge offers nothing";

    GtkPopover* actions = swipe(cell, -100, 4);
    ASSERT_NE(actions, nullptr);
    GtkWidget* buttons = gtk_popover_get_child(actions);
    // The second button is Flag, so its press is expected with action index 1.
    GtkWidget* flag = gtk_widget_get_next_sibling(gtk_widget_get_first_child(buttons));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(flag)), "Flag");
    g_signal_emit_by_name(flag, "clicked");
    EXPECT_EQ(presses, (std::vector<Press>{{2, SwipeEdge::Trailing, 1}}));
    // A drag of no distance offers nothing itself, so this call only looks whether the earlier
    // popover is still on the cell.
    ASSERT_TRUE(run_until([&] { return swipe(cell, 0, 0) == nullptr; })) << "the actions close after a press";
}

} // namespace
