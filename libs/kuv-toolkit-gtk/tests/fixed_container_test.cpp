// The container of container nodes takes the pointer only where something
// on it wants it, within its box grown by its hit slop, and turns its
// children about their anchors on top of where the layout put them.
#include "lib/fixed_container.hpp"
#include "native_tree_fixture.hpp"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace fixed_container_test {

namespace fixed = kuv::gtk::fixed;
using kuv::gtk::testing::run_until;

class FixedContainer : public kuv::gtk::testing::NativeTreeTest {
protected:
    static kuv::MenuItem open_item() {
        kuv::MenuItem item;
        item.title = "Open";
        item.action = 1;
        return item;
    }
    // A container node placed at (20, 30), 100 by 50, shown.
    kuv::NodeId shown_container() {
        // The position and size are set on the widget directly through GTK. They take effect at a
        // later allocation, so the helper waits for the width of 100 before it hands the container
        // out.
        const kuv::NodeId container = node("kuv.container");
        tree->append_child(root, container);
        show();
        GtkWidget* widget = widget_of(container);
        gtk_fixed_move(GTK_FIXED(host), widget, 20, 30);
        gtk_widget_set_size_request(widget, 100, 50);
        EXPECT_TRUE(run_until([&] { return gtk_widget_get_width(widget) == 100; }));
        return container;
    }
    // Takes host coordinates, while `gtk_widget_contains` takes the widget's own. With the
    // container at (20, 30), its point (50, 25) is (70, 55) here.
    GtkWidget* picked_at(double x, double y) { return gtk_widget_pick(host, x, y, GTK_PICK_DEFAULT); }
};

TEST_F(FixedContainer, OnlyAContainerThatWantsThePointerTakesItAndItsChildrenAreAlwaysPicked) {
    const kuv::NodeId container = shown_container();
    GtkWidget* widget = widget_of(container);
    ASSERT_TRUE(fixed::is_fixed(widget));
    EXPECT_FALSE(gtk_widget_contains(widget, 50, 25));
    EXPECT_NE(picked_at(70, 55), widget);  // the pointer goes to what lies beneath

    GtkWidget* label = gtk_label_new("child");
    gtk_fixed_put(GTK_FIXED(widget), label, 0, 0);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(label) > 0; }));
    // This point is (2, 2) inside the container, which still takes no pointer input itself: the
    // child is found all the same.
    EXPECT_EQ(picked_at(22, 32), label);

    // The slop reaches 10 beyond the top and leading sides only. So (-10, -10) is just inside, the
    // bound included, and -10.5 is out.
    tree->hit_slop(container, {.top = 10, .leading = 10, .bottom = 0, .trailing = 0});
    tree->enable_gesture(container, kuv::GestureKind::Tap);
    EXPECT_TRUE(gtk_widget_contains(widget, 50, 25));
    EXPECT_TRUE(gtk_widget_contains(widget, -10, -10));
    EXPECT_FALSE(gtk_widget_contains(widget, -10.5, 25));
    EXPECT_EQ(picked_at(70, 55), widget);
    EXPECT_EQ(tree->hit_slop_of(container).leading, 10);
}

TEST_F(FixedContainer, EveryPointerInteractionMakesTheContainerATarget) {
    // Each way to want the pointer is tried on a container of its own. On a shared one the first
    // would leave the flag set and the others would prove nothing.
    const std::vector<std::pair<const char*, std::function<void(kuv::NodeId)>>> interactions{
        {"hover", [&](kuv::NodeId n) { tree->enable_gesture(n, kuv::GestureKind::Hover); }},
        {"scroll", [&](kuv::NodeId n) { tree->enable_gesture(n, kuv::GestureKind::Scroll); }},
        {"focus", [&](kuv::NodeId n) { tree->set_focusable(n, true); }},
        {"cursor", [&](kuv::NodeId n) { tree->set_cursor(n, 1); }},
        {"tooltip", [&](kuv::NodeId n) { tree->set_tooltip(n, "Inbox"); }},
        {"context menu", [&](kuv::NodeId n) { tree->context_menu(n, {open_item()}); }},
    };
    for (const auto& [name, interact] : interactions) {
        SCOPED_TRACE(name);
        const kuv::NodeId container = node("kuv.container");
        tree->append_child(root, container);
        GtkWidget* widget = widget_of(container);
        gtk_widget_set_size_request(widget, 40, 40);
        // Checked before the interaction too, so that the flag is known to come from `interact`
        // and not from creating the node.
        EXPECT_FALSE(kuv::gtk::hit_record_of(widget)->interactive);
        interact(container);
        EXPECT_TRUE(kuv::gtk::hit_record_of(widget)->interactive);
    }
}

TEST_F(FixedContainer, AChildTurnsAboutItsAnchorOnTopOfItsPositionAndKeepsItWhenMoved) {
    GtkWidget* container = fixed::new_fixed();
    gtk_fixed_put(GTK_FIXED(host), container, 0, 0);
    gtk_widget_set_size_request(container, 300, 200);
    GtkWidget* child = gtk_label_new("");
    gtk_fixed_put(GTK_FIXED(container), child, 0, 0);
    show();
    // The four numbers are x, y, width and height: the child stands at (10, 20) and is 100 by 50,
    // so its centre shows at (60, 45).
    fixed::fixed_move(container, child, {10, 20, 100, 50});
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(child) == 100; }));

    // Where a point of the child shows in the container, once GTK allocated it again.
    const auto expect_shown = [&](float x, float y, double expected_x, double expected_y) {
        const graphene_point_t point = GRAPHENE_POINT_INIT(x, y);
        graphene_point_t out{};
        // The result of the wait is left aside on purpose of the two checks below: on a timeout
        // they report the coordinates that were last seen.
        run_until([&] {
            return gtk_widget_compute_point(child, container, &point, &out) && std::abs(out.x - expected_x) < 0.01 &&
                   std::abs(out.y - expected_y) < 0.01;
        });
        EXPECT_NEAR(out.x, expected_x, 0.01);
        EXPECT_NEAR(out.y, expected_y, 0.01);
    };
    fixed::set_child_transform(container, child, kuv::NodeTransform{.rotation = 90}, 0, 0);
    expect_shown(50, 25, 60, 45);  // the centre stays
    // Seen from the centre (60, 45) the corner lies at (-50, -25). A quarter turn clockwise makes
    // that (25, -50), which gives (85, -5).
    expect_shown(0, 0, 85, -5);    // the top left corner turned to the top right

    // Only x changes, by 100, so the centre goes from 60 to 160. The turn has to survive the move,
    // since the layout places children without naming their transform.
    fixed::fixed_move(container, child, {110, 20, 100, 50});
    expect_shown(50, 25, 160, 45);
    EXPECT_EQ(fixed::child_transform(child).rotation, 90);

    // Replaces the whole transform, so the rotation is gone. Scaling starts from the top left
    // corner: x is 110 + 5 + 2 * 10 = 135, and y, not scaled, is 20 + 10 = 30.
    fixed::set_child_transform(container, child, kuv::NodeTransform{.translation_x = 5, .scale_x = 2, .anchor_x = 0,
                                                                   .anchor_y = 0}, 100, 50);
    expect_shown(10, 10, 135, 30);
    // A default transform takes the scale and the shift away again and leaves the child's corner
    // at its plain position.
    fixed::set_child_transform(container, child, kuv::NodeTransform{}, 0, 0);
    expect_shown(0, 0, 110, 20);
}

// The layout places every child again on each pass, mostly where it stood:
// GTK would lay the window out again for each of them.
TEST_F(FixedContainer, PlacingAChildWhereItStandsAsksGtkForNoNewLayout) {
    const std::vector<std::pair<const char*, kuv::NodeTransform>> cases{
        {"unturned", kuv::NodeTransform{}},
        {"turned", kuv::NodeTransform{.rotation = 90}},
    };
    for (const auto& [name, turn] : cases) {
        SCOPED_TRACE(name);
        GtkWidget* container = fixed::new_fixed();
        gtk_widget_set_size_request(container, 300, 200);
        // The counter's box is what goes into the host, so that the container's layouts can be
        // counted from here on.
        const auto counter = kuv::gtk::testing::layout_counter(container);
        gtk_fixed_put(GTK_FIXED(host), counter.box, 0, 0);
        GtkWidget* child = gtk_label_new("child");
        gtk_fixed_put(GTK_FIXED(container), child, 0, 0);
        show();
        fixed::set_child_transform(container, child, turn, 100, 50);
        fixed::fixed_move(container, child, {10, 20, 100, 50});
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(child) == 100; }));
        // The window's configuration from the display server comes in, and
        // the frame of the next tick has laid out all that was asked before it.
        ASSERT_TRUE(kuv::gtk::testing::take_display_events());
        ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(window) && kuv::gtk::testing::run_to_next_frame(window));
        // Counts are compared with this baseline, because showing the window and placing the child
        // the first time cause layouts of their own.
        const int settled = *counter.layouts;

        // Same position and size as before. The two frames that follow give a layout asked for by
        // mistake the time to run and be counted.
        fixed::fixed_move(container, child, {10, 20, 100, 50});
        ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(window) && kuv::gtk::testing::run_to_next_frame(window));
        EXPECT_EQ(*counter.layouts, settled);

        // The counterpart to the check above: a real move must raise the count, or a counter that
        // never counts would pass.
        fixed::fixed_move(container, child, {30, 20, 100, 50});
        EXPECT_TRUE(run_until([&] { return *counter.layouts > settled; }));
        // The centre stays put under a turn, so one expected value serves both cases: 30 + 50 =
        // 80.
        const graphene_point_t centre = GRAPHENE_POINT_INIT(50, 25);
        graphene_point_t shown{};
        EXPECT_TRUE(run_until([&] {
            return gtk_widget_compute_point(child, container, &centre, &shown) && std::abs(shown.x - 80) < 0.01;
        }));
        EXPECT_EQ(fixed::child_transform(child).rotation, turn.rotation);
        // Takes this case's widgets out of the host, so the next case starts with a container of
        // its own at the same place.
        gtk_fixed_remove(GTK_FIXED(host), counter.box);
    }
}

} // namespace fixed_container_test
