// Controllers' signals, emitted as GTK emits them, become the node's events.
#include "app_fixture.hpp"

#include <kuv/toolkit-gtk/input.hpp>

#include <tuple>

namespace {

using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::GtkTest;

// The returned pointer is borrowed. g_list_model_get_item hands out a new reference, which is
// dropped on each turn, and the widget's own reference keeps the controller alive. The first match
// ends the loop; with no match the result is null, so callers assert on it before emitting.
GtkEventController* controller_of_type(GtkWidget* widget, GType type) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    GtkEventController* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
        auto* item = GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, i));
        if (G_TYPE_CHECK_INSTANCE_TYPE(item, type)) found = item;
        g_object_unref(item);
    }
    g_object_unref(controllers);
    return found;
}

class Input : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        // A new widget starts with a floating reference. Sinking it makes the fixture the owner,
        // since the label never gets a parent to own it; TearDown gives that reference back.
        widget = g_object_ref_sink(gtk_label_new("target"));
    }
    void TearDown() override { g_object_unref(widget); }
    GtkWidget* widget = nullptr;
    EventRecorder recorder;
};

TEST_F(Input, HoverReportsEnterMotionAndLeaveAtTheLastPoint) {
    kuv::gtk::attach_hover(widget, 9);
    GtkEventController* motion = controller_of_type(widget, GTK_TYPE_EVENT_CONTROLLER_MOTION);
    ASSERT_NE(motion, nullptr);
    g_signal_emit_by_name(motion, "enter", 1.0, 2.0);
    g_signal_emit_by_name(motion, "motion", 3.0, 4.0);
    // GTK's "leave" signal carries no coordinates, so the point reported with Left has to be the
    // one remembered from the last motion, here (3, 4).
    g_signal_emit_by_name(motion, "leave");
    using Hover = kuv::ev::Hover;
    EXPECT_EQ(recorder.of<Hover>(), (std::vector<std::pair<std::uint64_t, Hover>>{
                                        {9, Hover{{1, 2}, kuv::ev::HoverPhase::Entered}}, {9, Hover{{3, 4}, kuv::ev::HoverPhase::Moved}},
                                        {9, Hover{{3, 4}, kuv::ev::HoverPhase::Left}}}));
}

TEST_F(Input, ScrollingNegatesTheDeltasAndOnlyADrawingAreaConsumesIt) {
    GtkWidget* area = g_object_ref_sink(gtk_drawing_area_new());
    for (const auto& [what, scrolled, consumes] : {std::tuple{"a label", widget, false}, std::tuple{"a drawing area", area, true}}) {
        SCOPED_TRACE(what);
        // Both turns share one recorder, so the label's events must go before the drawing area's
        // are compared.
        recorder.events.clear();
        kuv::gtk::attach_scroll(scrolled, 4);
        GtkEventController* scroll = controller_of_type(scrolled, GTK_TYPE_EVENT_CONTROLLER_SCROLL);
        ASSERT_NE(scroll, nullptr);
        g_signal_emit_by_name(scroll, "scroll-begin");
        // "scroll" returns a gboolean, which g_signal_emit_by_name writes through its last
        // argument. The begin and end signals return nothing and take no such pointer.
        gboolean consumed = FALSE;
        // An emission without a device event counts in wheel steps: one notch down is 40 points up.
        g_signal_emit_by_name(scroll, "scroll", 0.5, 1.0, &consumed);
        g_signal_emit_by_name(scroll, "scroll-end");
        EXPECT_EQ(consumed != FALSE, consumes);
        using Scroll = kuv::ev::Scroll;
        // Each delta is multiplied by -40: 0.5 across gives -20 and 1.0 down gives -40. The begin
        // and end events carry zero deltas, and the label reports the same events although it does
        // not consume the scroll.
        EXPECT_EQ(recorder.of<Scroll>(), (std::vector<std::pair<std::uint64_t, Scroll>>{
                                             {4, Scroll{{0, 0}, {}, kuv::ev::Phase::Began}}, {4, Scroll{{-20, -40}, {}, kuv::ev::Phase::Changed}},
                                             {4, Scroll{{0, 0}, {}, kuv::ev::Phase::Ended}}}));
    }
    g_object_unref(area);
}

TEST_F(Input, FocusEnteringAndLeavingIsReported) {
    kuv::gtk::attach_focus_tracking(widget, 3);
    GtkEventController* focus = controller_of_type(widget, GTK_TYPE_EVENT_CONTROLLER_FOCUS);
    ASSERT_NE(focus, nullptr);
    g_signal_emit_by_name(focus, "enter");
    g_signal_emit_by_name(focus, "leave");
    using Focus = kuv::ev::FocusChanged;
    EXPECT_EQ(recorder.of<Focus>(), (std::vector<std::pair<std::uint64_t, Focus>>{{3, Focus{true}}, {3, Focus{false}}}));
}

} // namespace
