// Scroll phases, offsets and the pull past the top edge of a real scrolled
// window; wheel steps come through the X server.
#include "app_fixture.hpp"
#include "menu_test_support.hpp"
#include "scroll/scroll_glide.hpp"

#include <kuv/core/layout_delegate.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/scrolling.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk/x11/gdkx.h>

#include <vector>

namespace {

using kuv::ev::ScrollingPhase;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;

// Checks how a scrolled window's movement is turned into reports: scroll phases, offsets, a pull
// past the top, and callbacks for the user's own scrolling. The fixture builds a window around
// content far taller than itself and leaves it unshown, so that a test can attach a tracker before
// it calls show(). The tests then move the view through X input, through signals emitted by name
// or by setting the adjustment. Reports may arrive at once, on a later idle or with a frame, so
// the tests check both what is there before the main loop turns and what is there after.
constexpr std::uint64_t kNode = 77;

// Keeps delivery order, which the tests compare exactly. The key is checked here with an EXPECT,
// so a phase reported for another node fails the test but is still collected.
std::vector<ScrollingPhase> phases(const EventRecorder& recorder) {
    std::vector<ScrollingPhase> found;
    for (const auto& [key, changed] : recorder.of<kuv::ev::ScrollingChanged>()) {
        EXPECT_EQ(key, kNode);
        found.push_back(changed.phase);
    }
    return found;
}

// Gives the first scroll controller with the kinetic flag, or null. The pointer is borrowed: the
// widget owns its controllers, so the result is good only while the controller stays on the
// widget.
GtkEventController* kinetic_controller(GtkWidget* widget) {
    GtkEventController* found = nullptr;
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_EVENT_CONTROLLER_SCROLL(controller) &&
            (gtk_event_controller_scroll_get_flags(GTK_EVENT_CONTROLLER_SCROLL(controller)) &
             GTK_EVENT_CONTROLLER_SCROLL_KINETIC))
            found = controller;
        // The list model hands out a new reference for each item. Dropping it leaves the widget's
        // own reference, which keeps the found controller alive.
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

class Scrolling : public GtkTest {
protected:
    // Content 3000 high in a window 300 high leaves a long vertical range, while its width of 200
    // fits. A GtkFixed cannot scroll by itself, so the scrolled window puts a viewport between the
    // two.
    void SetUp() override {
        GtkTest::SetUp();
        window = gtk_window_new();
        scroll = gtk_scrolled_window_new();
        GtkWidget* content = gtk_fixed_new();
        gtk_widget_set_size_request(content, 200, 3000);
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroll), content);
        gtk_window_set_child(GTK_WINDOW(window), scroll);
        gtk_window_set_default_size(GTK_WINDOW(window), 300, 300);
    }
    void TearDown() override { gtk_window_destroy(GTK_WINDOW(window)); }
    // Presenting does not lay the window out at once. The adjustment's upper bound passes 1000
    // only when the 3000 high content has been measured, and before that there is no range to
    // scroll in.
    void show() {
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_adjustment_get_upper(vertical()) > 1000; }));
    }
    GtkAdjustment* vertical() { return gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll)); }

    GtkWidget* window = nullptr;
    GtkWidget* scroll = nullptr;
};

TEST_F(Scrolling, WheelStepsScrollUntilTheyPauseForAMoment) {
    kuv::gtk::attach_kinetic_scroll(scroll, kNode);
    show();
    EventRecorder recorder;
    kuv::gtk::testing::X11Input input;
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    // X buttons 5 and 4 are wheel steps down and up. The point (150, 150) is the middle of the
    // default window size, so the step lands on the scrolled window.
    input.click(xid, 150, 150, 5);
    input.click(xid, 150, 150, 5);
    ASSERT_TRUE(run_until([&] { return !phases(recorder).empty(); }));
    EXPECT_EQ(phases(recorder), std::vector<ScrollingPhase>{ScrollingPhase::User});
    ASSERT_TRUE(run_until([&] { return phases(recorder).size() == 2; }));
    // Two wheel steps close together give one User phase and one Idle, not a pair for each step.
    EXPECT_EQ(phases(recorder), (std::vector<ScrollingPhase>{ScrollingPhase::User, ScrollingPhase::Idle}));
    EXPECT_GT(gtk_adjustment_get_value(vertical()), 0);
}

TEST_F(Scrolling, AFlingDeceleratesAndSettlesWhileASlowOneStopsAtOnce) {
    kuv::gtk::attach_kinetic_scroll(scroll, kNode);
    show();
    GtkEventController* kinetic = kinetic_controller(scroll);
    ASSERT_NE(kinetic, nullptr);
    EventRecorder recorder;

    // The signals are emitted in the order GTK uses for a touchpad fling: begin, end, then the
    // velocities across and down. The handlers run inside the emit, so phases can be checked
    // without turning the main loop.
    g_signal_emit_by_name(kinetic, "scroll-begin");
    g_signal_emit_by_name(kinetic, "scroll-end");
    g_signal_emit_by_name(kinetic, "decelerate", 0.0, 800.0);
    gtk_adjustment_set_value(vertical(), 40);  // the view still moves
    // There is no Idle between the two phases although scroll-end came before decelerate: settling
    // is put off, so a deceleration that follows at once can take its place.
    EXPECT_EQ(phases(recorder), (std::vector<ScrollingPhase>{ScrollingPhase::User, ScrollingPhase::Decelerating}));
    ASSERT_TRUE(run_until([&] { return phases(recorder).size() == 3; }));
    EXPECT_EQ(phases(recorder).back(), ScrollingPhase::Idle);

    g_signal_emit_by_name(kinetic, "scroll-begin");
    g_signal_emit_by_name(kinetic, "scroll-end");
    // A velocity of 0.5 is too slow for a glide. Idle follows User inside the same emit, which
    // takes the count from 3 to 5 with no Decelerating.
    g_signal_emit_by_name(kinetic, "decelerate", 0.5, 0.5);
    EXPECT_EQ(phases(recorder).size(), 5u);
    EXPECT_EQ(phases(recorder).back(), ScrollingPhase::Idle);

    // A gesture that ends without deceleration settles on the next idle.
    g_signal_emit_by_name(kinetic, "scroll-begin");
    g_signal_emit_by_name(kinetic, "scroll-end");
    // Only the new User phase is there yet; the closing Idle needs the main loop to turn.
    EXPECT_EQ(phases(recorder).size(), 6u);
    ASSERT_TRUE(run_until([&] { return phases(recorder).size() == 7; }));
    // The extra time lets a surplus phase arrive, so that the comparison of the whole sequence
    // would catch it.
    run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(phases(recorder),
              (std::vector<ScrollingPhase>{ScrollingPhase::User, ScrollingPhase::Decelerating, ScrollingPhase::Idle,
                                           ScrollingPhase::User, ScrollingPhase::Idle, ScrollingPhase::User,
                                           ScrollingPhase::Idle}));
}

TEST_F(Scrolling, ManyMovesInOneFrameGiveOneOffsetReport) {
    kuv::gtk::attach_scroll_offset(scroll, kNode);
    show();
    EventRecorder recorder;
    // Ten moves, to 10, 20 and so on up to 100, without a turn of the main loop between them.
    // Nothing may be reported yet, and the one report that follows carries the last value, (0,
    // 100).
    for (int step = 1; step <= 10; ++step) gtk_adjustment_set_value(vertical(), step * 10.0);
    EXPECT_TRUE(recorder.of<kuv::ev::ScrollOffsetChanged>().empty());
    ASSERT_TRUE(run_until([&] { return !recorder.of<kuv::ev::ScrollOffsetChanged>().empty(); }));
    run_for(std::chrono::milliseconds(100));
    const auto offsets = recorder.of<kuv::ev::ScrollOffsetChanged>();
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0], std::pair(kNode, kuv::ev::ScrollOffsetChanged{{0, 100}}));
}

TEST_F(Scrolling, OnlyAPullPastTheTopEdgeAsksForARefresh) {
    kuv::gtk::NativeTree tree;
    GtkWidget* host = gtk_fixed_new();
    GtkWidget* other = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(other), host);
    const kuv::Owner owner = kuv::create_owner();
    const kuv::NodeId root = tree.mount_root(host, 300, 300);
    const kuv::NodeId list = tree.create_node("kuv.scroll", kuv::AnyValue{}, std::make_shared<kuv::IntrinsicDelegate>(),
                                              {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
    tree.append_child(root, list);
    // The first node is the one watched and the second is the one the event is delivered to: the
    // check below expects the key of root, not of list.
    tree.watch_edge_overshoot(list, root);
    tree.watch_edge_overshoot(root, list);  // not a scrolled window: nothing
    GtkWidget* scrolled = static_cast<GtkWidget*>(tree.native_view(list)->get());
    ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled));

    EventRecorder recorder;
    // The bottom edge is pulled first. Since exactly one event is expected in the end, this pull
    // must add none.
    g_signal_emit_by_name(scrolled, "edge-overshot", GTK_POS_BOTTOM);
    g_signal_emit_by_name(scrolled, "edge-overshot", GTK_POS_TOP);
    EXPECT_TRUE(recorder.events.empty());  // raised on the idle after
    ASSERT_TRUE(kuv::gtk::testing::run_queued_steps());
    const auto custom = recorder.of<kuv::ev::Custom>();
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom[0], std::pair(root.packed(), kuv::ev::Custom{"pullrefresh:begin", "", 0}));
    // The owner of the nodes is disposed of while the host widget they were mounted in still
    // exists; the window goes after it.
    kuv::dispose_owner(owner);
    gtk_window_destroy(GTK_WINDOW(other));
}

TEST_F(Scrolling, OnlyWheelStepsThatCanMoveTheViewCountAsTheUsers) {
    int user_scrolls = 0;
    kuv::gtk::attach_scroll_tracking(scroll, [&] { ++user_scrolls; }, {});
    show();
    kuv::gtk::testing::X11Input input;
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    // The largest value the adjustment can take. With an upper bound of 3000 and a page of 300 it
    // would be 2700, and the cases would start at 2700, 2699.6 and 2699.4.
    const double end = gtk_adjustment_get_upper(vertical()) - gtk_adjustment_get_page_size(vertical());
    struct Case {
        double below_end;
        int counted;
    };
    // At the end, or 0.4 short of it, a step down counts as no movement; 0.6 short it does. The
    // tolerance therefore lies between the two.
    for (const auto& [below_end, counted] : {Case{0, 0}, Case{0.4, 0}, Case{0.6, 1}}) {
        SCOPED_TRACE(below_end);
        user_scrolls = 0;
        gtk_adjustment_set_value(vertical(), end - below_end);  // the program's move: not counted
        input.click(xid, 150, 150, 5);
        // The wheel step must have been handled before the count is read, or the two cases that
        // expect 0 would pass without testing anything.
        ASSERT_TRUE(kuv::gtk::testing::take_input(window));
        EXPECT_EQ(user_scrolls, counted);
    }
}

TEST_F(Scrolling, ANavigationKeyStopsTheAnimationAndCountsTheMovesThatFollowBriefly) {
    GtkWidget* focusable = gtk_button_new_with_label("row");
    // The fixed container is reached through the viewport. The button gives the keyboard focus a
    // place inside the scrolled content, so key presses pass through the scrolled window.
    gtk_fixed_put(GTK_FIXED(gtk_viewport_get_child(GTK_VIEWPORT(gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(scroll))))),
                  focusable, 0, 0);
    int user_scrolls = 0;
    bool animating = true;
    int stops = 0;
    std::chrono::steady_clock::time_point stopped_at;
    kuv::gtk::attach_scroll_tracking(scroll, [&] { ++user_scrolls; },
                                     {[&](GtkWidget*) { return animating; }, [&](GtkWidget* view) {
                                          EXPECT_EQ(view, scroll);
                                          ++stops;
                                          stopped_at = std::chrono::steady_clock::now();
                                          animating = false;
                                      }});
    show();
    // The first hook answers that an animation is running, so this move is not taken for the
    // user's.
    gtk_adjustment_set_value(vertical(), 100);  // an animation's step
    EXPECT_EQ(user_scrolls, 0);
    kuv::gtk::testing::X11Input input;
    input.focus(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window))));
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
    gtk_widget_grab_focus(focusable);
    input.press_keys({"Left"});
    ASSERT_TRUE(kuv::gtk::testing::take_input(window));
    EXPECT_EQ(stops, 0) << "sideways keys are no navigation keys of a vertical view";
    // A move counts only briefly after the key. A busy machine may hold the
    // test up past that; then the key is pressed again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        user_scrolls = 0;
        input.press_keys({"Next"});
        // Each press must call the stop hook once more, even on a repeat, when the animating flag
        // is already false.
        ASSERT_TRUE(run_until([&] { return stops == attempt + 1; }));
        // The target changes with each attempt (400, 410, 420), because an adjustment set to the
        // value it already has emits no change.
        gtk_adjustment_set_value(vertical(), 400 + 10 * attempt);
        if (std::chrono::steady_clock::now() - stopped_at < std::chrono::milliseconds(200)) break;
    }
    EXPECT_EQ(user_scrolls, 1);
    run_for(std::chrono::milliseconds(300));
    // Taken after the wait, so that only the move to 500 is judged.
    const int before = user_scrolls;
    gtk_adjustment_set_value(vertical(), 500);
    EXPECT_EQ(user_scrolls, before);
}

TEST_F(Scrolling, APressOrAWheelInterruptsTheAnimationOnce) {
    int stops = 0;
    const auto stop = [&](GtkWidget* view) {
        EXPECT_EQ(view, scroll);
        ++stops;
    };
    kuv::gtk::attach_animation_interrupt(scroll, stop);
    kuv::gtk::attach_animation_interrupt(scroll, stop);  // once per widget
    show();
    kuv::gtk::testing::X11Input input;
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    input.click(xid, 150, 150);
    ASSERT_TRUE(run_until([&] { return stops >= 1; }));
    input.click(xid, 150, 150, 5);
    ASSERT_TRUE(run_until([&] { return stops >= 2; }));
    run_for(std::chrono::milliseconds(100));
    // The waits above accept two or more stops; this exact count shows that attaching twice did
    // not double them.
    EXPECT_EQ(stops, 2);
}

// Turns the main loop until the widget's frames have gone on for the time
// given, counted from its next frame.
void run_frames_for(GtkWidget* widget, gint64 microseconds) {
    struct FramesPast {
        gint64 length;
        gint64 until = -1;
        bool done = false;
    } past{microseconds};
    gtk_widget_add_tick_callback(
        widget,
        [](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
            auto* frames = static_cast<FramesPast*>(data);
            const gint64 now = gdk_frame_clock_get_frame_time(clock);
            // The first frame sets the deadline. With a length of 600000 and a first frame time of
            // 1000000, the callback runs until a frame reaches 1600000.
            if (frames->until < 0) frames->until = now + frames->length;
            frames->done = now >= frames->until;
            return frames->done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        &past, nullptr);
    ASSERT_TRUE(run_until([&] { return past.done; }));
}

// The user's wheel during a glide ends the glide where the view stands: the
// view goes where the wheel takes it, not on to the glide's end.
TEST_F(Scrolling, AWheelStepDuringAGlideEndsIt) {
    show();
    kuv::gtk::glide_viewport(GTK_SCROLLED_WINDOW(scroll), {0, 2000});
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    kuv::gtk::testing::X11Input().click(xid, 150, 150, 4);  // a wheel step up
    // The check means something only if a whole glide takes less than these 600 ms; a longer glide
    // would still be below 2000 without any interruption.
    run_frames_for(scroll, 600'000);
    EXPECT_LT(gtk_adjustment_get_value(vertical()), 2000) << "the glide went on to its end";
}

TEST_F(Scrolling, TheContentHolderIsFoundThroughTheViewport) {
    // The caller gets a reference of its own, which adopt takes over without adding another.
    auto content = kuv::gtk::GObjectPtr<GtkWidget>::adopt(kuv::gtk::scrolled_content(scroll));
    EXPECT_TRUE(GTK_IS_FIXED(content.get()));
    EXPECT_TRUE(GTK_IS_VIEWPORT(gtk_widget_get_parent(content.get())));
    // A widget that is no scrolled window is its own content holder, and so is a scrolled window
    // without a child.
    auto plain = kuv::gtk::GObjectPtr<GtkWidget>::adopt(kuv::gtk::scrolled_content(window));
    EXPECT_EQ(plain.get(), window);
    auto* empty = gtk_scrolled_window_new();
    auto itself = kuv::gtk::GObjectPtr<GtkWidget>::adopt(kuv::gtk::scrolled_content(empty));
    EXPECT_EQ(itself.get(), empty);
    // A new widget starts with a floating reference. Sinking it makes it an ordinary one that the
    // next line can give up; the smart pointer still holds its own until the test ends.
    g_object_ref_sink(empty);
    g_object_unref(empty);
}

} // namespace
