// Changes with an animation follow the frame clock from the shown value to
// the new one (opacity, a child's transform and frame in its fixed
// container, a surface's solid background); without one, on a widget not on
// screen, or while the desktop turned animations off, they apply at once and
// nothing ticks.
#include "frame/widget_animations.hpp"
#include "lib/fixed_container.hpp"
#include "scroll/scroll_glide.hpp"
#include "native_tree_fixture.hpp"
#include "theme/surface_css.hpp"

#include <kuv/ambient/animation_scope.hpp>
#include <kuv/ambient/appearance.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/tree/install.hpp>

#include <algorithm>
#include <functional>
#include <vector>

namespace widget_animations_test {

using kuv::gtk::testing::run_until;
namespace animations = kuv::gtk::animations;

// An animation whose frames between start and end are checked: long enough
// that a busy machine still paints one on the way.
constexpr std::uint32_t kWatchedMs = 2000;

// Adds one helper to the native tree fixture. The tests below drive the animation functions
// directly on GTK widgets, or through the fixture's `tree`, and judge them by two things: the
// value GTK reports and whether the widget still has its tick callback.
class WidgetAnimations : public kuv::gtk::testing::NativeTreeTest {
protected:
    // A widget that is not mapped gets its value at once, so a test that wants to see frames must
    // wait here first. The wait uses EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value.
    GtkWidget* shown_label() {
        GtkWidget* label = gtk_label_new("fade");
        gtk_fixed_put(GTK_FIXED(host), label, 0, 0);
        show();
        EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(label); }));
        return label;
    }
};

TEST_F(WidgetAnimations, WithoutATimedAnimationOrOffScreenTheValueAppliesAtOnce) {
    // The label never gets a parent, so the test sinks the floating reference and owns the label
    // itself until the unref below.
    GtkWidget* off_screen = g_object_ref_sink(gtk_label_new(""));
    animations::animate_opacity(off_screen, kuv::Animation{.duration_ms = 300}, 0.25);
    // One step of 8 bits is 1/255, about 0.0039. 0.25 is 63.75 steps and so reads back as 63/255
    // or 64/255, both within 0.005. Only 0 and 1 are kept exactly, which is why those ends are
    // compared with EXPECT_DOUBLE_EQ throughout.
    EXPECT_NEAR(gtk_widget_get_opacity(off_screen), 0.25, 0.005);  // GTK keeps 8 bits
    EXPECT_FALSE(animations::is_ticking(off_screen));
    g_object_unref(off_screen);

    GtkWidget* label = shown_label();
    // A default Animation takes no time, so even on a mapped widget it acts like no animation.
    animations::animate_opacity(label, kuv::Animation{}, 1.5);
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 1.0);  // clamped
    animations::animate_opacity(label, std::nullopt, 0.5);
    EXPECT_NEAR(gtk_widget_get_opacity(label), 0.5, 0.005);
    EXPECT_FALSE(animations::is_ticking(label));
}

TEST_F(WidgetAnimations, AnAnimatedChangeMovesThroughTheFramesAndThenStopsTicking) {
    GtkWidget* label = shown_label();
    // kWatchedMs is used wherever a value between the ends must be seen; shorter durations serve
    // where only the start and the end are checked.
    animations::animate_opacity(label, kuv::Animation{.duration_ms = kWatchedMs}, 0.0);
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 1.0);  // nothing before the first frame
    EXPECT_TRUE(animations::is_ticking(label));
    std::vector<double> seen;
    // The condition doubles as the sampler: it stores the opacity before it asks whether the
    // ticking is over, so the last sample is the final value.
    ASSERT_TRUE(run_until([&] {
        seen.push_back(gtk_widget_get_opacity(label));
        return !animations::is_ticking(label);
    }, std::chrono::seconds(60)));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 0.0);
    // The margins leave out both ends, so a jump straight from 1 to 0 would fail here.
    EXPECT_TRUE(std::ranges::any_of(seen, [](double value) { return value > 0.05 && value < 0.95; }));
    // Equal neighbours count as sorted, so polling twice within one frame does no harm; only a
    // step back up fails.
    EXPECT_TRUE(std::ranges::is_sorted(seen, std::greater<>()));

    // A later animation adds the tick callback again.
    animations::animate_opacity(label, kuv::Animation{.duration_ms = 100}, 1.0);
    EXPECT_TRUE(animations::is_ticking(label));
    ASSERT_TRUE(run_until([&] { return !animations::is_ticking(label); }, std::chrono::seconds(60)));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 1.0);
}

TEST_F(WidgetAnimations, ANewAnimationStartsFromWhatIsShown) {
    GtkWidget* label = shown_label();
    animations::animate_opacity(label, kuv::Animation{.duration_ms = 600}, 0.0);
    // Waits until the fade is clearly under way, so that the shown value can be told apart from
    // the start value 1.
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_opacity(label) < 0.7; }, std::chrono::seconds(60)));
    const double shown = gtk_widget_get_opacity(label);
    animations::animate_opacity(label, kuv::Animation{.duration_ms = 600}, 1.0);
    ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(label));
    const double first_step = gtk_widget_get_opacity(label);
    // With 0.65 shown, the first step must be at least 0.60. Starting from the old target 0 would
    // fall below that.
    EXPECT_GE(first_step, shown - 0.05);  // no jump on to 0
    // A busy machine may give the first frame only after the whole animation.
    if (animations::is_ticking(label)) {
        EXPECT_LT(first_step, 1.0) << "no jump back to 1";
    }
    ASSERT_TRUE(run_until([&] { return !animations::is_ticking(label); }, std::chrono::seconds(60)));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(label), 1.0);
}

TEST_F(WidgetAnimations, TheTreesOpacityUsesTheNodesAnimation) {
    const kuv::NodeId label = node("kuv.label");
    tree->append_child(root, label);
    show();
    GtkWidget* widget = widget_of(label);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget); }));
    // The animation is stored on the node first; the opacity change after it names no animation
    // and has to find this one.
    tree->set_animation(label, kuv::AnyValue::make<kuv::Animation>(kuv::Animation{.duration_ms = 200}));
    tree->set_opacity(label, 0.0);
    EXPECT_TRUE(animations::is_ticking(widget));
    ASSERT_TRUE(run_until([&] { return !animations::is_ticking(widget); }, std::chrono::seconds(60)));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(widget), 0.0);

    // With the node's animation removed and none set on its parent, the same call applies its
    // value directly.
    tree->set_animation(label, std::nullopt);
    tree->set_opacity(label, 0.75);
    EXPECT_NEAR(gtk_widget_get_opacity(widget), 0.75, 0.005);
    EXPECT_FALSE(animations::is_ticking(widget));
}

// The tree counts its transitions settled only once animated changes and
// glides on screen have ended; one that is not shown gets no frames to end
// in, so it holds nothing up.
TEST_F(WidgetAnimations, AnimationsAndGlidesOnScreenKeepTheTreeUnsettledUntilTheyEnd) {
    GtkWidget* label = shown_label();
    GtkWidget* scroll = gtk_scrolled_window_new();
    GtkWidget* content = gtk_fixed_new();
    // Content far taller than the 100 high scroller gives the glide room to reach 900.
    gtk_widget_set_size_request(content, 100, 3000);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll), content);
    gtk_widget_set_size_request(scroll, 100, 100);
    gtk_fixed_put(GTK_FIXED(host), scroll, 0, 40);
    // The adjustment gets its range only once the scroller is laid out. A value can go no further
    // than the upper bound less the page size, so with a page of 100 an upper bound above 1000
    // leaves 900 within reach.
    ASSERT_TRUE(run_until([&] {
        return gtk_widget_get_mapped(scroll) &&
               gtk_adjustment_get_upper(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll))) > 1000;
    }));
    // Without a settled tree to begin with, finding it unsettled after a start would prove nothing
    // about that start.
    ASSERT_TRUE(tree->transitions_settled());
    // One way to hold the tree unsettled: `start` sets it going and `ended` tells whether its
    // exact end value has been reached.
    struct Case {
        const char* what;
        std::function<void()> start;
        std::function<bool()> ended;
    };
    const Case cases[] = {
        {"fade", [&] { animations::animate_opacity(label, kuv::Animation{.duration_ms = 600}, 0.0); },
         [&] { return gtk_widget_get_opacity(label) == 0.0; }},
        {"glide", [&] { kuv::gtk::glide_viewport(GTK_SCROLLED_WINDOW(scroll), {0, 900}); },
         [&] { return gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll))) == 900; }},
    };
    // The cases run one after the other in the same window. Each waits until the tree is settled
    // again, so the next one starts from a settled tree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.start();
        // Checked before the main loop runs again, so the tree must count a change from the moment
        // it is started, not from its first frame.
        EXPECT_FALSE(tree->transitions_settled());
        ASSERT_TRUE(run_until([&] { return tree->transitions_settled(); }, std::chrono::seconds(60)));
        // No frame runs between the wait and this check, so the tree must not report itself
        // settled a frame before the end value is set.
        EXPECT_TRUE(c.ended()) << "settled before the end";
    }

    // The fade case left the label at 0, so going to 1 is a real change that has something to
    // animate.
    animations::animate_opacity(label, kuv::Animation{.duration_ms = kWatchedMs}, 1.0);
    EXPECT_FALSE(tree->transitions_settled());
    // No frame runs after the label is hidden, so the tree must leave it out at once, although
    // 2000 ms of animation had only just begun.
    gtk_widget_set_visible(label, FALSE);
    EXPECT_TRUE(tree->transitions_settled()) << "a hidden widget's animation holds nothing up";
}

// Runs the frames until the widget stops ticking, sampling a value each time.
template <class Sample>
auto samples_until_settled(GtkWidget* widget, Sample sample) {
    std::vector<decltype(sample())> seen;
    // Samples before it checks for the end, so the result holds at least one value and its last
    // one is the settled value. The caller must have started the animation already; otherwise the
    // loop stops after a single sample.
    EXPECT_TRUE(run_until([&] {
        seen.push_back(sample());
        return !animations::is_ticking(widget);
    }, std::chrono::seconds(60)));
    return seen;
}

// Adds a child inside the toolkit's own fixed container, whose children have a position and a
// transform that can be read back while they move.
class ChildAnimations : public WidgetAnimations {
protected:
    void SetUp() override {
        WidgetAnimations::SetUp();
        container = kuv::gtk::fixed::new_fixed();
        gtk_fixed_put(GTK_FIXED(host), container, 0, 0);
        gtk_widget_set_size_request(container, 300, 200);
        child = gtk_label_new("moving");
        // Put in with GTK's own call, not with animate_frame, so the first animate_frame in a test
        // still counts as the child's first placement.
        gtk_fixed_put(GTK_FIXED(container), child, 0, 0);
        show();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // mapped child.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(child); }));
    }
    GtkWidget* container = nullptr;
    GtkWidget* child = nullptr;
};

TEST_F(ChildAnimations, AFrameMovesFromWhereTheChildStandsAndItsFirstPlacementIsImmediate) {
    const kuv::Animation slow{.duration_ms = kWatchedMs};
    animations::animate_frame(child, slow, {10, 10, 80, 20});
    EXPECT_FALSE(animations::is_ticking(child));  // nothing shown to start from
    EXPECT_FLOAT_EQ(kuv::gtk::fixed::child_position(child)->x, 10);

    // Only x differs from the first frame, by 100, so x alone shows the movement.
    animations::animate_frame(child, slow, {110, 10, 80, 20});
    EXPECT_TRUE(animations::is_ticking(child));
    // Each sample asks for the same target again, as repeated layout passes do. If that restarted
    // the animation, it would keep starting over and the wait would run out.
    const auto xs = samples_until_settled(child, [&] {
        animations::animate_frame(child, slow, {110, 10, 80, 20});  // layout places it again: no restart
        return kuv::gtk::fixed::child_position(child)->x;
    });
    EXPECT_FLOAT_EQ(kuv::gtk::fixed::child_position(child)->x, 110);
    EXPECT_TRUE(std::ranges::any_of(xs, [](float x) { return x > 20 && x < 100; }));
    EXPECT_TRUE(std::ranges::is_sorted(xs));
}

TEST_F(ChildAnimations, ATransformAnimatesOnTopOfThePositionAndEndsAtItsTarget) {
    // Places the child without animating, so the ticking that follows comes from the transform
    // alone. The 80 and 20 passed with the transform are the size given here.
    kuv::gtk::fixed::fixed_move(container, child, {10, 10, 80, 20});
    animations::animate_transform(child, kuv::Animation{.duration_ms = kWatchedMs}, kuv::NodeTransform{.translation_x = 40},
                                  80, 20);
    const auto shifts = samples_until_settled(child, [&] { return kuv::gtk::fixed::child_transform(child).translation_x; });
    EXPECT_DOUBLE_EQ(kuv::gtk::fixed::child_transform(child).translation_x, 40);
    // The shift runs from 0 to 40, and the margin of 5 at each side leaves out both ends.
    EXPECT_TRUE(std::ranges::any_of(shifts, [](double x) { return x > 5 && x < 35; }));

    // Without an animation, at once; a widget outside a fixed container is left alone.
    animations::animate_transform(child, std::nullopt, kuv::NodeTransform{.rotation = 45}, 80, 20);
    EXPECT_DOUBLE_EQ(kuv::gtk::fixed::child_transform(child).rotation, 45);
    EXPECT_FALSE(animations::is_ticking(child));
}

TEST_F(ChildAnimations, TheTreesTransformUsesTheNodesAnimation) {
    const kuv::NodeId box = node("kuv.container");
    const kuv::NodeId label = node("kuv.label");
    tree->append_child(root, box);
    // The label goes into a container node because a transform only takes effect on a child of a
    // fixed container.
    tree->append_child(box, label);
    GtkWidget* widget = widget_of(label);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget); }));
    tree->set_animation(label, kuv::AnyValue::make<kuv::Animation>(kuv::Animation{.duration_ms = 200}));
    tree->set_transform(label, kuv::AnyValue::make<kuv::NodeTransform>(kuv::NodeTransform{.scale_x = 2}));
    EXPECT_TRUE(animations::is_ticking(widget));
    ASSERT_TRUE(run_until([&] { return !animations::is_ticking(widget); }, std::chrono::seconds(60)));
    EXPECT_DOUBLE_EQ(kuv::gtk::fixed::child_transform(widget).scale_x, 2);
}

TEST_F(ChildAnimations, TheLayoutMovesANodeWithAnAnimationOverTheFrames) {
    const kuv::NodeId column = node("kuv.container", true, std::make_shared<kuv::StackLayout>(0, kuv::StackAlignment::Start, false));
    const kuv::NodeId first = node("kuv.label");
    const kuv::NodeId second = node("kuv.label");
    tree->append_child(column, first);
    tree->append_child(column, second);
    tree->append_child(root, column);
    tree->apply_update(first, kuv::label_update::Text{"one line"}, kuv::Relayout::Yes);
    tree->apply_update(second, kuv::label_update::Text{"below"}, kuv::Relayout::Yes);
    // This pass places both labels before any animation is set, so `before` is a position at rest.
    tree->layout_if_needed();
    GtkWidget* moving = widget_of(second);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(moving); }));
    const double before = tree->frame(second)->y;

    tree->set_animation(second, kuv::AnyValue::make<kuv::Animation>(kuv::Animation{.duration_ms = kWatchedMs}));
    // Only the first label's text changes. Its extra lines make it taller, which pushes the second
    // one down; the animation belongs to the second, the node that moves.
    tree->apply_update(first, kuv::label_update::Text{"one line\nand another\nand a third"}, kuv::Relayout::Yes);
    tree->layout_if_needed();
    // The tree reports the new frame as soon as layout is done, while the widget is still on its
    // way there. The two agree again only when the ticking stops.
    const double after = tree->frame(second)->y;
    ASSERT_GT(after, before);
    EXPECT_TRUE(animations::is_ticking(moving));
    const auto ys = samples_until_settled(moving, [&] { return kuv::gtk::fixed::child_position(moving)->y; });
    EXPECT_FLOAT_EQ(kuv::gtk::fixed::child_position(moving)->y, static_cast<float>(after));
    // The margin of one at each side shows a position strictly between the old and the new place.
    EXPECT_TRUE(std::ranges::any_of(ys, [&](float y) { return y > before + 1 && y < after - 1; }));
}

TEST_F(ChildAnimations, OnlyAChangeBetweenTwoDifferentColoursAnimatesTheBackground) {
    const kuv::Rgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    kuv::ContainerProps style;
    style.fill = kuv::Color::literal(red);
    // Gives the container a solid fill to start from; the animation needs a shown colour as well
    // as a new one.
    kuv::gtk::theme::apply_surface_css(container, style);
    const kuv::Animation slow{.duration_ms = kWatchedMs};
    // Red to red leaves nothing to move through, so no tick callback may be added even with a long
    // duration.
    animations::animate_background(container, slow, kuv::Color::literal(red));
    EXPECT_FALSE(animations::is_ticking(container));

    animations::animate_background(container, slow, kuv::Color::literal(blue));
    EXPECT_TRUE(animations::is_ticking(container));
    // From red to blue the red channel falls from 1 to 0, so one channel is enough to follow the
    // blend.
    const auto reds = samples_until_settled(container, [&] { return kuv::gtk::theme::surface_fill_colour(container)->red; });
    EXPECT_EQ(kuv::gtk::theme::surface_fill_colour(container), blue);
    EXPECT_TRUE(std::ranges::any_of(reds, [](double r) { return r > 0.05 && r < 0.95; }));

    kuv::LinearGradient gradient;
    gradient.stops = {{kuv::Color::literal(red), 0}, {kuv::Color::literal(blue), 1}};
    // There is no blend from a solid colour to a gradient: it applies at once, and the surface
    // then has no single fill colour to report.
    animations::animate_background(container, slow, gradient);
    EXPECT_FALSE(animations::is_ticking(container));
    EXPECT_EQ(kuv::gtk::theme::surface_fill_colour(container), std::nullopt);
}

TEST_F(ChildAnimations, AnimationsTurnedOffOnTheDesktopMakeEveryChangeImmediate) {
    GtkSettings* settings = gtk_settings_get_default();
    ASSERT_NE(settings, nullptr);
    // A second tree, apart from the fixture's `tree`, is installed for the length of this test and
    // taken out again at the end.
    kuv::install_tree(std::make_unique<kuv::gtk::NativeTree>());
    const kuv::NodeId label = node("kuv.label");
    tree->append_child(root, label);
    GtkWidget* widget = widget_of(label);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget); }));
    tree->set_animation(label, kuv::AnyValue::make<kuv::Animation>(kuv::Animation{.duration_ms = kWatchedMs}));
    // The setting belongs to the whole process. Each change is followed by refresh_reduce_motion
    // before the next opacity change is made.
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    kuv::refresh_reduce_motion();
    tree->set_opacity(label, 0.5);
    EXPECT_FALSE(animations::is_ticking(widget));
    EXPECT_NEAR(gtk_widget_get_opacity(widget), 0.5, 0.005);

    // Turning animations on again shows that the same node and the same stored animation do tick,
    // so the setting alone made the difference above. It also leaves them on for later tests.
    g_object_set(settings, "gtk-enable-animations", TRUE, nullptr);
    kuv::refresh_reduce_motion();
    tree->set_opacity(label, 1.0);
    EXPECT_TRUE(animations::is_ticking(widget));
    kuv::install_tree(nullptr);
}

// A change moves with the animation of the change in progress, else with the
// node's own, else with its nearest ancestor's.
TEST_F(ChildAnimations, AChangeMovesWithTheCurrentTheOwnOrTheNearestAncestorsAnimation) {
    const kuv::NodeId outer = node("kuv.container");
    const kuv::NodeId inner = node("kuv.container", false);
    const kuv::NodeId label = node("kuv.label");
    const kuv::NodeId plain = node("kuv.label");
    tree->append_child(root, outer);
    tree->append_child(outer, inner);
    tree->append_child(inner, label);
    tree->append_child(root, plain);
    GtkWidget* widget = widget_of(label);
    GtkWidget* plain_widget = widget_of(plain);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(widget) && gtk_widget_get_mapped(plain_widget); }));

    tree->set_animation(outer, kuv::AnyValue::make<kuv::Animation>(kuv::Animation{.duration_ms = kWatchedMs}));
    // Neither the label nor `inner` has an animation, so the search goes on up to `outer`.
    tree->set_opacity(label, 0.0);
    EXPECT_TRUE(animations::is_ticking(widget)) << "the ancestor's animation";
    // An animation that takes no time is still an animation of the node's own: it ends the search
    // before `outer` and cuts short the fade in progress.
    tree->set_animation(label, kuv::AnyValue::make<kuv::Animation>(kuv::Animation{}));
    tree->set_opacity(label, 0.5);
    EXPECT_NEAR(gtk_widget_get_opacity(widget), 0.5, 0.005) << "its own animation, which takes no time, wins";

    tree->set_opacity(plain, 0.5);
    EXPECT_NEAR(gtk_widget_get_opacity(plain_widget), 0.5, 0.005) << "no animation on the way up";
    // Both nodes would apply at once by themselves, `plain` for want of an animation and `label`
    // through its own. If they tick, the scope's animation was used.
    kuv::with_animation(kuv::Animation{.duration_ms = kWatchedMs}, [&] {
        EXPECT_EQ(kuv::current_animation(), kuv::Animation{.duration_ms = kWatchedMs});
        tree->set_opacity(plain, 1.0);
        tree->set_opacity(label, 1.0);
    });
    // The scope ends with the call, but the changes started inside it keep running, as the ticking
    // below shows.
    EXPECT_EQ(kuv::current_animation(), std::nullopt);
    EXPECT_TRUE(animations::is_ticking(plain_widget)) << "the current animation";
    EXPECT_TRUE(animations::is_ticking(widget)) << "the current animation before the node's own";
}

} // namespace widget_animations_test
