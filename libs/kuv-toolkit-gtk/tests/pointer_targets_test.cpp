// A canvas takes the pointer only while something on it wants it, within
// its box widened by its hit slop; other widgets become plain targets.
#include "canvas/canvas_widget.hpp"
#include "input/pointer_targets.hpp"
#include "native_tree_fixture.hpp"

#include <kuv/spec/render_queries.hpp>

namespace pointer_targets_test {

using kuv::gtk::testing::run_until;

// Checks at which points a canvas claims the pointer. shown_canvas() puts a canvas in the window
// and waits for its size; the tests then change its node through the tree or the spec's sets and
// ask GTK whether the widget contains a point. The last test works on bare widgets instead,
// through their hit records.
class PointerTargets : public kuv::gtk::testing::NativeTreeTest {
protected:
    // A canvas node 100 × 50 at the top left of the shown window.
    GtkWidget* shown_canvas() {
        canvas = node("kuv.canvas");
        GtkWidget* widget = widget_of(canvas);
        tree->append_child(root, canvas);
        gtk_widget_set_size_request(widget, 100, 50);
        show();
        // A size request takes effect only at a later layout, and the points tested below are
        // right only for a box of exactly this size.
        EXPECT_TRUE(run_until([&] { return gtk_widget_get_width(widget) == 100 && gtk_widget_get_height(widget) == 50; }));
        return widget;
    }
    kuv::NodeId canvas;
};

TEST_F(PointerTargets, ACanvasWithoutPointerInteractionIsNoTarget) {
    GtkWidget* widget = shown_canvas();
    EXPECT_FALSE(gtk_widget_contains(widget, 50, 25));
    double x = 0, y = 0;
    // Picking starts at the window, so the canvas's point is needed in window coordinates.
    ASSERT_TRUE(gtk_widget_translate_coordinates(widget, window, 50, 25, &x, &y));
    EXPECT_NE(gtk_widget_pick(window, x, y, GTK_PICK_DEFAULT), widget) << "the point goes to what lies below";

    tree->enable_gesture(canvas, kuv::GestureKind::Tap);
    EXPECT_TRUE(gtk_widget_contains(widget, 50, 25));
    EXPECT_EQ(gtk_widget_pick(window, x, y, GTK_PICK_DEFAULT), widget);
}

TEST_F(PointerTargets, ACursorMakesTheCanvasATarget) {
    GtkWidget* widget = shown_canvas();
    tree->set_cursor(canvas, 0);
    EXPECT_FALSE(gtk_widget_contains(widget, 50, 25)) << "no cursor asks for nothing";
    tree->set_cursor(canvas, 1);
    EXPECT_TRUE(gtk_widget_contains(widget, 50, 25));
    EXPECT_NE(gtk_widget_get_cursor(widget), nullptr);
}

TEST_F(PointerTargets, ACanvasWhoseNodeTakesKeysIsATarget) {
    GtkWidget* widget = shown_canvas();
    EXPECT_FALSE(gtk_widget_contains(widget, 1, 1));
    // The mark is kept under the packed id and set without a call to the tree, yet the very next
    // hit test must see it.
    kuv::spec_mark_key_input(canvas.packed());
    EXPECT_TRUE(gtk_widget_contains(widget, 1, 1));
    kuv::spec_sets_forget(canvas.packed());
    EXPECT_FALSE(gtk_widget_contains(widget, 1, 1));
}

TEST_F(PointerTargets, HitSlopWidensTheBoxFollowingTheTextDirection) {
    GtkWidget* widget = shown_canvas();
    tree->enable_gesture(canvas, kuv::GestureKind::Press);
    tree->hit_slop(canvas, kuv::Insets{.top = 10, .leading = 10, .bottom = 2, .trailing = 4});
    EXPECT_EQ(tree->hit_slop_of(canvas), (kuv::Insets{10, 10, 2, 4}));
    struct Case {
        GtkTextDirection direction;
        double x, y;
        bool hits;
    };
    // Leading is left in LTR and right in RTL. The 100 wide box thus spans x from -10 to 104 in
    // LTR and from -4 to 110 in RTL, and y from -10 to 52. Each pair tests an edge, which still
    // hits, and a point half a pixel beyond it.
    const Case cases[] = {
        {GTK_TEXT_DIR_LTR, -10, 25, true},   {GTK_TEXT_DIR_LTR, -10.5, 25, false},
        {GTK_TEXT_DIR_LTR, 104, 25, true},   {GTK_TEXT_DIR_LTR, 104.5, 25, false},
        {GTK_TEXT_DIR_RTL, -4, 25, true},    {GTK_TEXT_DIR_RTL, -4.5, 25, false},
        {GTK_TEXT_DIR_RTL, 110, 25, true},   {GTK_TEXT_DIR_RTL, 110.5, 25, false},
        {GTK_TEXT_DIR_LTR, 50, -10, true},   {GTK_TEXT_DIR_LTR, 50, -10.5, false},
        {GTK_TEXT_DIR_LTR, 50, 52, true},    {GTK_TEXT_DIR_LTR, 50, 52.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.direction == GTK_TEXT_DIR_RTL ? "rtl " : "ltr ") << c.x << ", " << c.y);
        // The slop is not set again after the turn, so its sides must follow the widget's current
        // direction.
        gtk_widget_set_direction(widget, c.direction);
        EXPECT_EQ(gtk_widget_contains(widget, c.x, c.y) != FALSE, c.hits);
    }
}

TEST_F(PointerTargets, OtherWidgetsBecomePlainTargetsWithoutSlop) {
    // No parent takes this widget, so the test sinks the floating reference and releases it
    // itself.
    GtkWidget* label = g_object_ref_sink(gtk_label_new("x"));
    // Turned off first, so that the later check shows make_targetable turning it on.
    gtk_widget_set_can_target(label, FALSE);
    EXPECT_EQ(kuv::gtk::hit_record_of(label), nullptr);
    EXPECT_FALSE(kuv::gtk::set_hit_slop(label, 1, 1, 1, 1));
    kuv::gtk::make_targetable(label);
    EXPECT_TRUE(gtk_widget_get_can_target(label));
    g_object_unref(label);

    GtkWidget* free_canvas = g_object_ref_sink(kuv::gtk::vector::new_canvas({}, 3));
    ASSERT_NE(kuv::gtk::hit_record_of(free_canvas), nullptr);
    EXPECT_FALSE(kuv::gtk::hit_record_of(free_canvas)->interactive);
    // For a canvas the call sets the interactive flag of its hit record.
    kuv::gtk::make_targetable(free_canvas);
    EXPECT_TRUE(kuv::gtk::hit_record_of(free_canvas)->interactive);
    g_object_unref(free_canvas);
}

} // namespace pointer_targets_test
