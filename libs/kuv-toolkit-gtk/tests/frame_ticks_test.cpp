// Frame ticks come from GTK's frame clock: the framework's subscriptions
// tick at their window's frames until their handler is finished, and a
// node's frame callback runs at every frame until its handle goes.
#include "controls_fixture.hpp"

#include <kuv/frame/frame.hpp>
#include <kuv/toolkit-gtk/frame_ticks.hpp>

#include <vector>

namespace frame_ticks_test {

using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;

class FrameTicks : public kuv::gtk::testing::Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        kuv::gtk::install_frame_scheduler();
    }
    void TearDown() override {
        kuv::frame::forget_window(root);
        kuv::frame::install_scheduler(nullptr);
        Controls::TearDown();
    }
};

TEST_F(FrameTicks, ASubscriptionTicksAtTheWindowsFramesUntilItIsFinished) {
    show();
    std::vector<kuv::FrameTiming> ticks;
    kuv::frame::subscribe(root, root, std::make_shared<kuv::frame::FrameHandler>([&](const kuv::FrameTiming& timing) {
        ticks.push_back(timing);
        return ticks.size() == 3;
    }));
    ASSERT_TRUE(run_until([&] { return ticks.size() >= 3; }));
    run_for(std::chrono::milliseconds(200));
    ASSERT_EQ(ticks.size(), 3U);  // finished: no frame is asked for any more
    EXPECT_EQ(ticks[0].delta, std::chrono::nanoseconds(0));
    EXPECT_GT(ticks[1].now, ticks[0].now);
    EXPECT_EQ(ticks[1].delta, ticks[1].now - ticks[0].now);
    EXPECT_FALSE(ticks[2].deadline);
}

TEST_F(FrameTicks, AWindowWithoutAWidgetNeverTicks) {
    bool ticked = false;
    const kuv::NodeId detached = kuv::NodeId::unpack(0x0000000700000009ULL);
    kuv::frame::subscribe(detached, detached, std::make_shared<kuv::frame::FrameHandler>([&](const kuv::FrameTiming&) {
        ticked = true;
        return true;
    }));
    run_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ticked);
    kuv::frame::forget_window(detached);
}

TEST_F(FrameTicks, ANodesFrameCallbackRunsEveryFrameUntilItsHandleIsDropped) {
    show();
    std::vector<double> times;
    auto handle = kuv::with_tree([&](kuv::Tree& t) {
        return t.add_frame_callback(root, [&](double seconds) { times.push_back(seconds); });
    });
    ASSERT_TRUE(handle);
    ASSERT_TRUE(run_until([&] { return times.size() >= 3; }));
    EXPECT_LT(times[0], times[2]);
    handle.reset();
    const std::size_t seen = times.size();
    run_for(std::chrono::milliseconds(150));
    EXPECT_EQ(times.size(), seen);

    // A stale node gets a handle that does nothing.
    const auto none = kuv::with_tree([&](kuv::Tree& t) {
        return t.add_frame_callback(kuv::NodeId::unpack(0x0000000700000009ULL), [](double) {});
    });
    EXPECT_FALSE(none);
}

} // namespace frame_ticks_test
