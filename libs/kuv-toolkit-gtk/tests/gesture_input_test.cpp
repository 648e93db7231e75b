// What the pointer does reaches the framework's recognisers as raw input,
// through the X server: a click is a press, a release and a click input; a
// drag on a node that pans is a press, pan updates and a release, and no
// click; a node that does not pan sees no pan updates.
#include "gestures/gesture_input.hpp"
#include "gtk_fixture.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <gdk/x11/gdkx.h>

#include <vector>

namespace gesture_input_test {

using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;
namespace gestures = kuv::gtk::gestures;

constexpr std::uint64_t tapping_node = 11;
constexpr std::uint64_t panning_node = 12;

class GestureInput : public GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        kuv::gtk::set_event_sink([this](std::uint64_t key, kuv::Event event) { events.emplace_back(key, std::move(event)); });
        const auto squares = kuv::gtk::testing::two_squares("tap", "pan");
        window = squares.window;
        tapping = squares.left;
        panning = squares.right;
        gestures::attach_gesture_input(tapping, tapping_node, kuv::GestureKind::Tap);
        gestures::attach_gesture_input(tapping, tapping_node, kuv::GestureKind::LongPress);
        gestures::attach_gesture_input(panning, panning_node, kuv::GestureKind::Pan);
        gestures::attach_gesture_input(panning, panning_node + 1, kuv::GestureKind::Tap);  // a later node: not reported to
        gtk_window_present(GTK_WINDOW(window));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(panning) && gtk_widget_get_width(panning) == 100; }));
        run_for(std::chrono::milliseconds(200));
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

    std::vector<std::pair<std::uint64_t, kuv::Event>> events;
    GtkWidget* window = nullptr;
    GtkWidget* tapping = nullptr;
    GtkWidget* panning = nullptr;
    unsigned long xid = 0;
    kuv::gtk::testing::X11Input input;
};

TEST_F(GestureInput, AClickIsAPressAReleaseAndAClick) {
    input.click(xid, 40, 50);
    ASSERT_TRUE(run_until([&] { return kinds_for(tapping_node).size() >= 3; }, std::chrono::seconds(5)));
    run_for(std::chrono::milliseconds(100));
    using K = kuv::EventKind;
    EXPECT_EQ(kinds_for(tapping_node), (std::vector<K>{K::Press, K::Press, K::Tap}));
    const auto* pressed = events[0].second.get<kuv::ev::Press>();
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(pressed->down, kuv::ev::PressState::Pressed);
    EXPECT_NEAR(pressed->at.x, 30, 1);  // in the widget's coordinates
    EXPECT_NEAR(pressed->at.y, 40, 1);
    EXPECT_EQ(events[1].second.get<kuv::ev::Press>()->down, kuv::ev::PressState::Released);
}

TEST_F(GestureInput, ADragPansOnlyWhereAPanIsEnabledAndIsNoClick) {
    const auto drag = [&](int from_x, int to_x) {
        input.move_to(xid, from_x, 50);
        run_for(std::chrono::milliseconds(50));
        input.press();
        run_for(std::chrono::milliseconds(50));
        for (int x = from_x + 10; x <= to_x; x += 10) {
            input.move_to(xid, x, 50);
            run_for(std::chrono::milliseconds(20));
        }
        input.release();
        run_for(std::chrono::milliseconds(200));
    };
    drag(200, 260);
    using K = kuv::EventKind;
    const std::vector<K> panned = kinds_for(panning_node);
    ASSERT_GE(panned.size(), 4U);
    EXPECT_EQ(panned.front(), K::Press);
    EXPECT_EQ(panned[1], K::Pan);
    EXPECT_EQ(events.front().second.get<kuv::ev::Press>()->down, kuv::ev::PressState::Pressed);
    const auto ended = std::find_if(events.rbegin(), events.rend(), [](const auto& e) { return e.second.template get<kuv::ev::Pan>(); });
    ASSERT_NE(ended, events.rend());
    EXPECT_EQ(ended->second.get<kuv::ev::Pan>()->phase, kuv::ev::Phase::Ended);
    EXPECT_NEAR(ended->second.get<kuv::ev::Pan>()->translation.x, 60, 1);
    EXPECT_EQ(std::count(panned.begin(), panned.end(), K::Tap), 0);
    EXPECT_TRUE(kinds_for(panning_node + 1).empty());

    events.clear();
    drag(30, 90);
    const std::vector<K> dragged = kinds_for(tapping_node);
    EXPECT_EQ(dragged, (std::vector<K>{K::Press, K::Press}));  // no pan updates, no click
}

} // namespace gesture_input_test
