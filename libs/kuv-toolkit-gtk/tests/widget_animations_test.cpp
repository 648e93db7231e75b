// Opacity changes with an animation follow the frame clock from the shown
// value to the new one; without one, or on a widget not on screen, they
// apply at once and nothing ticks.
#include "frame/widget_animations.hpp"
#include "native_tree_fixture.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace widget_animations_test {

using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;
namespace animations = kuv::gtk::animations;

class WidgetAnimations : public kuv::gtk::testing::NativeTreeTest {
protected:
    GtkWidget* shown_label() {
        GtkWidget* label = gtk_label_new("fade");
        gtk_fixed_put(GTK_FIXED(host), label, 0, 0);
        show();
        EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(label); }));
        return label;
    }
};

TEST_F(WidgetAnimations, WithoutATimedAnimationOrOffScreenTheValueAppliesAtOnce) {
    GtkWidget* off_screen = g_object_ref_sink(gtk_label_new(""));
    animations::animate_opacity(off_screen, kuv::Animation{.duration_ms = 300}, 0.25);
    EXPECT_NEAR(gtk_widget_get_opacity(off_screen), 0.25, 0.005);  // GTK keeps 8 bits
    EXPECT_FALSE(animations::is_ticking(off_screen));
    g_object_unref(off_screen);

    GtkWidget* label = shown_label();
    animations::animate_opacity(label, kuv::Animation{}, 1.5);
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 1.0);  // clamped
    animations::animate_opacity(label, std::nullopt, 0.5);
    EXPECT_NEAR(gtk_widget_get_opacity(label), 0.5, 0.005);
    EXPECT_FALSE(animations::is_ticking(label));
}

TEST_F(WidgetAnimations, AnAnimatedChangeMovesThroughTheFramesAndThenStopsTicking) {
    GtkWidget* label = shown_label();
    animations::animate_opacity(label, kuv::Animation{.duration_ms = 300}, 0.0);
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 1.0);  // nothing before the first frame
    EXPECT_TRUE(animations::is_ticking(label));
    std::vector<double> seen;
    ASSERT_TRUE(run_until([&] {
        seen.push_back(gtk_widget_get_opacity(label));
        return !animations::is_ticking(label);
    }, std::chrono::seconds(5)));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 0.0);
    EXPECT_TRUE(std::ranges::any_of(seen, [](double value) { return value > 0.05 && value < 0.95; }));
    EXPECT_TRUE(std::ranges::is_sorted(seen, std::greater<>()));

    // A later animation adds the tick callback again.
    animations::animate_opacity(label, kuv::Animation{.duration_ms = 100}, 1.0);
    EXPECT_TRUE(animations::is_ticking(label));
    ASSERT_TRUE(run_until([&] { return !animations::is_ticking(label); }, std::chrono::seconds(5)));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 1.0);
}

TEST_F(WidgetAnimations, ANewAnimationStartsFromWhatIsShown) {
    GtkWidget* label = shown_label();
    animations::animate_opacity(label, kuv::Animation{.duration_ms = 600}, 0.0);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_opacity(label) < 0.7; }, std::chrono::seconds(5)));
    const double shown = gtk_widget_get_opacity(label);
    animations::animate_opacity(label, kuv::Animation{.duration_ms = 600}, 1.0);
    run_for(std::chrono::milliseconds(40));
    EXPECT_GE(gtk_widget_get_opacity(label), shown - 0.05);  // no jump back to 1 or on to 0
    EXPECT_LT(gtk_widget_get_opacity(label), 1.0);
    ASSERT_TRUE(run_until([&] { return !animations::is_ticking(label); }, std::chrono::seconds(5)));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 1.0);
}

TEST_F(WidgetAnimations, TheTreesOpacityUsesTheNodesAnimation) {
    const kuv::NodeId label = node("kuv.label");
    tree->append_child(root, label);
    show();
    GtkWidget* widget = widget_of(label);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget); }));
    tree->set_animation(label, kuv::AnyValue::make<kuv::Animation>(kuv::Animation{.duration_ms = 200}));
    tree->set_opacity(label, 0.0);
    EXPECT_TRUE(animations::is_ticking(widget));
    ASSERT_TRUE(run_until([&] { return !animations::is_ticking(widget); }, std::chrono::seconds(5)));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(widget), 0.0);

    tree->set_animation(label, std::nullopt);
    tree->set_opacity(label, 0.75);
    EXPECT_NEAR(gtk_widget_get_opacity(widget), 0.75, 0.005);
    EXPECT_FALSE(animations::is_ticking(widget));
}

} // namespace widget_animations_test
