// What the pointer does reaches the framework's recognisers as raw input,
// through the X server: a click is a press, a release and a click input; a
// drag on a node that pans is a press, pan updates and a release, and no
// click; a node that does not pan sees no pan updates. The pointers down
// are reported whole to a node that wants touches, and GTK's zoom and
// rotate gestures are pinches and rotations. A click's handlers learn the
// modifier keys held with it.
#include "gestures/gesture_input.hpp"
#include "gtk_fixture.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/spec/key.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <numbers>
#include <vector>

namespace gesture_input_test {

using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::long_press_time;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;
using kuv::gtk::testing::take_input;
namespace gestures = kuv::gtk::gestures;

constexpr std::uint64_t tapping_node = 11;
constexpr std::uint64_t panning_node = 12;
constexpr std::uint64_t touching_node = 21;
constexpr std::uint64_t pinching_node = 22;
constexpr std::uint64_t rotating_node = 23;

class GestureInput : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        kuv::gtk::set_event_sink([this](std::uint64_t key, kuv::Event event) {
            // What a tap's handler would read while the tap is delivered.
            if (event.get<kuv::ev::Tap>()) tap_modifiers.push_back(kuv::held_modifiers());
            events.emplace_back(key, std::move(event));
        });
        const auto squares = kuv::gtk::testing::two_squares("tap", "pan");
        window = squares.window;
        tapping = squares.left;
        panning = squares.right;
        gestures::attach_gesture_input(tapping, tapping_node, kuv::GestureKind::Tap);
        gestures::attach_gesture_input(tapping, tapping_node, kuv::GestureKind::LongPress);
        gestures::attach_gesture_input(panning, panning_node, kuv::GestureKind::Pan);
        gestures::attach_gesture_input(panning, panning_node + 1, kuv::GestureKind::Tap);  // a later node: not reported to
        gestures::attach_gesture_input(tapping, touching_node, kuv::GestureKind::Touches);
        gestures::attach_gesture_input(panning, pinching_node, kuv::GestureKind::Pinch);
        gestures::attach_gesture_input(panning, rotating_node, kuv::GestureKind::Rotate);
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(panning) && gtk_widget_get_width(panning) == 100; }));
        ASSERT_TRUE(take_input(window));
        xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
        events.clear();
    }
    void TearDown() override {
        gtk_window_destroy(GTK_WINDOW(window));
        kuv::gtk::set_event_sink(nullptr);
    }
    // The kinds of the events reported for the node, in order.
    std::vector<kuv::EventKind> kinds_for(std::uint64_t node) const {
        std::vector<kuv::EventKind> kinds;
        for (const auto& [key, event] : events)
            if (key == node) kinds.push_back(event.kind());
        return kinds;
    }

    template <class E>
    std::vector<E> events_for(std::uint64_t node) const {
        std::vector<E> found;
        for (const auto& [key, event] : events)
            if (const E* wanted = event.template get<E>(); wanted && key == node) found.push_back(*wanted);
        return found;
    }
    // The widget's gesture of that type, as GTK holds it.
    static GtkGesture* gesture_on(GtkWidget* widget, GType type) {
        GListModel* controllers = gtk_widget_observe_controllers(widget);
        GtkGesture* found = nullptr;
        for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
            auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
            if (G_TYPE_CHECK_INSTANCE_TYPE(controller, type)) found = GTK_GESTURE(controller);
            g_object_unref(controller);
        }
        g_object_unref(controllers);
        return found;
    }

    std::vector<std::pair<std::uint64_t, kuv::Event>> events;
    std::vector<std::uint8_t> tap_modifiers;
    GtkWidget* window = nullptr;
    GtkWidget* tapping = nullptr;
    GtkWidget* panning = nullptr;
    unsigned long xid = 0;
    kuv::gtk::testing::X11Input input;
};

TEST_F(GestureInput, AClickIsAPressAReleaseAndAClick) {
    input.click(xid, 40, 50);
    ASSERT_TRUE(run_until([&] { return kinds_for(tapping_node).size() >= 3; }, std::chrono::seconds(60)));
    run_for(std::chrono::milliseconds(100));
    using K = kuv::EventKind;
    EXPECT_EQ(kinds_for(tapping_node), (std::vector<K>{K::Press, K::Press, K::Tap}));
    const auto presses = events_for<kuv::ev::Press>(tapping_node);
    ASSERT_EQ(presses.size(), 2U);
    EXPECT_EQ(presses[0].down, kuv::ev::PressState::Pressed);
    EXPECT_NEAR(presses[0].at.x, 30, 1);  // in the widget's coordinates
    EXPECT_NEAR(presses[0].at.y, 40, 1);
    EXPECT_EQ(presses[1].down, kuv::ev::PressState::Released);
}

// A Ctrl+click and a Shift+click tell their handlers which keys were held;
// a plain click after them, none.
TEST_F(GestureInput, AClickTellsItsHandlersTheModifierKeysHeld) {
    for (const char* held : {"Control_L", "Shift_L"}) {
        input.key(held, true);
        input.click(xid, 40, 50);
        input.key(held, false);
        const std::size_t seen = tap_modifiers.size();
        ASSERT_TRUE(run_until([&] { return tap_modifiers.size() > seen; }, std::chrono::seconds(60))) << held;
    }
    input.click(xid, 40, 50);
    ASSERT_TRUE(run_until([&] { return tap_modifiers.size() == 3; }, std::chrono::seconds(60)));
    using K = kuv::KeyEvent;
    EXPECT_EQ(tap_modifiers, (std::vector<std::uint8_t>{K::control | K::primary, K::shift, 0}));
}

TEST_F(GestureInput, ADragPansOnlyWhereAPanIsEnabledAndIsNoClick) {
    // Whether the pointer moved off before a press held still would have
    // become a long one: a busy machine may stall the test between the two.
    const auto drag = [&](int from_x, int to_x) {
        input.move_to(xid, from_x, 50);
        EXPECT_TRUE(take_input(window));
        const auto pressed_at = std::chrono::steady_clock::now();
        input.press();
        EXPECT_TRUE(take_input(window));
        std::chrono::steady_clock::duration held_still{};
        for (int x = from_x + 10; x <= to_x; x += 10) {
            input.move_to(xid, x, 50);
            EXPECT_TRUE(take_input(window));
            if (x == from_x + 10) held_still = std::chrono::steady_clock::now() - pressed_at;
        }
        input.release();
        EXPECT_TRUE(take_input(window));
        return held_still < long_press_time();
    };
    drag(200, 260);
    using K = kuv::EventKind;
    const std::vector<K> panned = kinds_for(panning_node);
    ASSERT_GE(panned.size(), 4U);
    EXPECT_EQ(panned.front(), K::Press);
    EXPECT_EQ(panned[1], K::Pan);
    EXPECT_EQ(events_for<kuv::ev::Press>(panning_node).front().down, kuv::ev::PressState::Pressed);
    const auto ended = std::find_if(events.rbegin(), events.rend(), [](const auto& e) { return e.second.template get<kuv::ev::Pan>(); });
    ASSERT_NE(ended, events.rend());
    EXPECT_EQ(ended->second.get<kuv::ev::Pan>()->phase, kuv::ev::Phase::Ended);
    EXPECT_NEAR(ended->second.get<kuv::ev::Pan>()->translation.x, 60, 1);
    EXPECT_EQ(std::count(panned.begin(), panned.end(), K::Tap), 0);
    EXPECT_TRUE(kinds_for(panning_node + 1).empty());

    for (int attempt = 0; attempt < 5; ++attempt) {
        events.clear();
        if (drag(30, 90)) break;
    }
    const std::vector<K> dragged = kinds_for(tapping_node);
    EXPECT_EQ(dragged, (std::vector<K>{K::Press, K::Press}));  // no pan updates, no click
}

TEST_F(GestureInput, ThePointerDownIsReportedWholeFromPressToReleaseAndNotWhileItOnlyMoves) {
    for (int x = 20; x <= 80; x += 20) {
        input.move_to(xid, x, 50);
        ASSERT_TRUE(take_input(window));
    }
    EXPECT_TRUE(events_for<kuv::ev::Pointer>(touching_node).empty());

    input.move_to(xid, 40, 50);
    ASSERT_TRUE(take_input(window));
    input.press();
    ASSERT_TRUE(take_input(window));
    input.move_to(xid, 60, 50);
    ASSERT_TRUE(take_input(window));
    input.release();
    ASSERT_TRUE(run_until([&] {
        const auto reports = events_for<kuv::ev::Pointer>(touching_node);
        return !reports.empty() && reports.back().touches.front().phase == kuv::ev::TouchPhase::Ended;
    }, std::chrono::seconds(60)));
    const auto reports = events_for<kuv::ev::Pointer>(touching_node);
    for (const auto& report : reports) {
        ASSERT_EQ(report.touches.size(), 1U);
        EXPECT_EQ(report.touches[0].id, 0U);
        EXPECT_EQ(report.touches[0].pointer_kind, kuv::PointerDevice::Mouse);
    }
    EXPECT_EQ(reports.front().touches[0].phase, kuv::ev::TouchPhase::Began);
    EXPECT_NEAR(reports.front().touches[0].position.x, 30, 1);  // in the widget's coordinates
    EXPECT_NEAR(reports.back().touches[0].position.x, 50, 1);
    EXPECT_TRUE(std::ranges::any_of(reports, [](const auto& r) { return r.touches[0].phase == kuv::ev::TouchPhase::Moved; }));
    EXPECT_EQ(kinds_for(tapping_node).front(), kuv::EventKind::Press);  // the press still reaches the recognisers
}

TEST_F(GestureInput, APointerDownWhenTheWidgetGoesIsCancelledAndTheNextPressBeginsAgain) {
    input.move_to(xid, 40, 50);
    ASSERT_TRUE(take_input(window));
    input.press();
    ASSERT_TRUE(run_until([&] { return !events_for<kuv::ev::Pointer>(touching_node).empty(); }, std::chrono::seconds(60)));
    gtk_widget_set_visible(tapping, FALSE);
    const auto phase_of_last = [&] { return events_for<kuv::ev::Pointer>(touching_node).back().touches.at(0).phase; };
    EXPECT_EQ(phase_of_last(), kuv::ev::TouchPhase::Cancelled);
    input.release();
    gtk_widget_set_visible(tapping, TRUE);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(tapping); }));
    ASSERT_TRUE(take_input(window));
    events.clear();

    input.move_to(xid, 50, 50);
    ASSERT_TRUE(take_input(window));
    input.press();
    ASSERT_TRUE(run_until([&] { return !events_for<kuv::ev::Pointer>(touching_node).empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(phase_of_last(), kuv::ev::TouchPhase::Began);
    input.release();
    EXPECT_TRUE(take_input(window));
}

// Two-finger gestures come from GTK's zoom and rotate gestures; without a
// touch screen their signals are raised as GTK raises them.
TEST_F(GestureInput, ZoomAndRotateGesturesArePinchesAndRotationsFromBeginToEnd) {
    GtkGesture* zoom = gesture_on(panning, GTK_TYPE_GESTURE_ZOOM);
    GtkGesture* rotate = gesture_on(panning, GTK_TYPE_GESTURE_ROTATE);
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(rotate, nullptr);
    GtkGesture* drag = gesture_on(panning, GTK_TYPE_GESTURE_DRAG);
    EXPECT_TRUE(gtk_gesture_is_grouped_with(zoom, rotate));  // a claim holds for every gesture of the widget
    EXPECT_TRUE(gtk_gesture_is_grouped_with(zoom, drag));
    g_signal_emit_by_name(zoom, "begin", nullptr);
    g_signal_emit_by_name(zoom, "scale-changed", 1.5);
    g_signal_emit_by_name(zoom, "end", nullptr);
    using kuv::ev::Phase;
    EXPECT_EQ(events_for<kuv::ev::Pinch>(pinching_node),
              (std::vector<kuv::ev::Pinch>{{1.0, {}, Phase::Began}, {1.5, {}, Phase::Changed}, {1.0, {}, Phase::Ended}}));

    g_signal_emit_by_name(rotate, "begin", nullptr);
    g_signal_emit_by_name(rotate, "angle-changed", 3.0, 3.0);
    g_signal_emit_by_name(rotate, "angle-changed", -3.0, -3.0);  // across half a turn
    g_signal_emit_by_name(rotate, "end", nullptr);
    const auto rotations = events_for<kuv::ev::Rotate>(rotating_node);
    ASSERT_EQ(rotations.size(), 4U);
    EXPECT_EQ(rotations[0].phase, Phase::Began);
    EXPECT_EQ(rotations[0].angle, 0);
    EXPECT_DOUBLE_EQ(rotations[1].angle, 3.0);
    EXPECT_NEAR(rotations[2].angle, 3.0 + (2 * std::numbers::pi - 6.0), 1e-9);
    EXPECT_EQ(rotations[3].phase, Phase::Ended);
    EXPECT_DOUBLE_EQ(rotations[3].angle, rotations[2].angle);
}

} // namespace gesture_input_test
