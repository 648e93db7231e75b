/*
 * Exercises the sink that `deliver_event` hands events to: what happens with no sink set, when one
 * sink follows another, and when a sink delivers from inside its own call. Each test runs on a
 * fresh thread, so no sink left by another test can take part.
 */
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Delivered = std::vector<std::pair<std::uint64_t, kuv::Event>>;

TEST(EventDelivery, EventsBeforeASinkAreDropped) {
    kuv::testing::on_fresh_thread([] {
        kuv::gtk::deliver_event(5, kuv::ev::TextChanged{"lost"});
        Delivered delivered;
        kuv::gtk::set_event_sink([&](std::uint64_t key, kuv::Event event) { delivered.emplace_back(key, event); });
        kuv::gtk::deliver_event(~0ull, kuv::ev::Lifecycle{7});
        EXPECT_EQ(delivered, (Delivered{{~0ull, kuv::ev::Lifecycle{7}}}));
    });
}

TEST(EventDelivery, ANewSinkReplacesAndReleasesTheOldOne) {
    kuv::testing::on_fresh_thread([] {
        auto first_captures = std::make_shared<int>(0);
        int first = 0, second = 0;
        kuv::gtk::set_event_sink([&first, first_captures](std::uint64_t, kuv::Event) { ++first; });
        kuv::gtk::set_event_sink([&second](std::uint64_t, kuv::Event) { ++second; });
        // Back to 1, this test's own share, only if the replaced sink was destroyed along with its
        // captured copy.
        EXPECT_EQ(first_captures.use_count(), 1);
        kuv::gtk::deliver_event(1, kuv::ev::Clicked{});
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 1);
    });
}

TEST(EventDelivery, ASinkMayDeliverWhileItRuns) {
    kuv::testing::on_fresh_thread([] {
        std::vector<std::uint64_t> order;
        kuv::gtk::set_event_sink([&](std::uint64_t key, kuv::Event) {
            order.push_back(key);
            if (key == 1) kuv::gtk::deliver_event(2, kuv::ev::Submitted{});
            order.push_back(key + 100);
        });
        kuv::gtk::deliver_event(1, kuv::ev::Clicked{});
        // The nested delivery runs to its end (2, 102) before the outer call adds 101. Had it been
        // queued, the order would be 1, 101, 2, 102.
        EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 2, 102, 101}));
    });
}

} // namespace
