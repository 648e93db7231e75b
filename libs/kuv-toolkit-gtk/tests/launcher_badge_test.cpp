// The launcher badge set through the tree reaches a private session bus as
// the launcher-entry "Update" signal, carrying the whole current state.
#include <kuv/platform-linux/connection.hpp>
#include <kuv/platform-linux/launcher.hpp>
#include <kuv/platform-linux/testing/test_bus.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using kuv::dbus::Connection;
using kuv::dbus::Message;
using kuv::dbus::Value;

// What one Update said: the five entries of its dictionary.
struct BadgeShown {
    std::int64_t count = 0;
    bool count_visible = false;
    double progress = 0;
    bool progress_visible = false;
    bool urgent = false;
    friend bool operator==(const BadgeShown&, const BadgeShown&) = default;
};

// The update's body is positional: argument 0 names the application and argument 1 is the
// dictionary read here. An entry that is absent leaves its field at the default, so it reads the
// same as one sent as zero or false.
BadgeShown shown_by(const Message& update) {
    BadgeShown shown;
    for (const Value& entry : *update.body.at(1).as_array()) {
        const auto* pair = entry.get_if<Value::DictEntry>();
        const std::string key(*pair->key->as_str());
        // Each value of the dictionary is wrapped in a variant, so the typed value lies one level
        // further in.
        const Value& inner = *pair->value->get_if<Value::Variant>()->inner;
        if (key == "count") shown.count = *inner.get_if<std::int64_t>();
        if (key == "count-visible") shown.count_visible = *inner.get_if<bool>();
        if (key == "progress") shown.progress = *inner.get_if<double>();
        if (key == "progress-visible") shown.progress_visible = *inner.get_if<bool>();
        if (key == "urgent") shown.urgent = *inner.get_if<bool>();
    }
    return shown;
}

class LauncherBadge : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener is a connection of its own, not handed to the tree, so what it records has
        // come over the bus.
        auto connected = Connection::connect(bus.address());
        ASSERT_TRUE(connected.has_value());
        listener.emplace(std::move(*connected));
        // The match rule makes the bus route these broadcasts here, while the subscription below
        // only picks the handler. Both must stand before a test touches the badge, as a signal is
        // not kept for late listeners.
        ASSERT_TRUE(listener->add_match("type='signal',interface='com.canonical.Unity.LauncherEntry'").has_value());
        listener->subscribe(kuv::dbus::MatchRule{}.interface("com.canonical.Unity.LauncherEntry"),
                            [this](const Connection&, const Message& message) {
                                std::lock_guard lock(mutex);
                                received.push_back(message);
                                arrived.notify_all();
                            });
    }
    // The next `count` updates, in order.
    std::vector<Message> updates(std::size_t count) {
        std::unique_lock lock(mutex);
        // Waits for at least `count` messages, at most 60 seconds, and returns the whole record
        // since the set-up. After a timeout it is shorter, so callers check the size.
        arrived.wait_for(lock, std::chrono::seconds(60), [&] { return received.size() >= count; });
        return received;
    }

    kuv::dbus::testing::TestBus bus;
    // Declared after the bus, since its initializer reads the bus's address.
    kuv::testing::ScopedEnv env{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"KUV_APP_ID", "dev.tamberly.ostrel"}};
    std::optional<Connection> listener;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Message> received;
};

TEST_F(LauncherBadge, EveryChangeSendsTheWholeStateForTheApplication) {
    kuv::gtk::NativeTree tree;
    tree.set_badge_count(5);
    tree.set_badge_progress({2, 0.5});
    // The progress is held to 1: 1.7 is expected as 1.0.
    tree.set_badge_progress({4, 1.7});
    // A count of 0 hides the count alone; the progress stays at 1.0, shown and urgent.
    tree.set_badge_count(0);
    tree.set_badge_progress({3, 0.25});
    tree.set_badge_progress({9, 0.75});
    tree.set_badge_progress({1, 0.8});
    // The state is the same as after the call before, yet an eighth update is expected.
    tree.set_badge_progress({0, 0.8});
    const std::vector<Message> sent = updates(8);
    ASSERT_EQ(sent.size(), 8u);
    // Codes 0 and 1 hide the progress, from 2 on it shows, from 4 on the
    // entry is urgent as well; the count stays as it was.
    const std::vector<BadgeShown> expected{
        {5, true, 0, false, false},     {5, true, 0.5, true, false},  {5, true, 1.0, true, true},
        {0, false, 1.0, true, true},    {0, false, 0.25, true, false}, {0, false, 0.75, true, true},
        {0, false, 0, false, false},    {0, false, 0, false, false},
    };
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].member, "Update");
        EXPECT_EQ(sent[i].path, "/com/canonical/unity/launcherentry/" +
                                    std::to_string(kuv::dbus::launcher_path_hash("dev.tamberly.ostrel")));
        EXPECT_EQ(sent[i].body.at(0), Value::string("application://dev.tamberly.ostrel.desktop"));
        EXPECT_EQ(shown_by(sent[i]), expected[i]);
    }
}

TEST_F(LauncherBadge, WithoutASessionBusTheStateIsKeptForTheNextUpdate) {
    kuv::gtk::NativeTree tree;
    {
        // The address points nowhere only within this block; afterwards the fixture's bus is to be
        // found again.
        kuv::testing::ScopedEnv no_bus{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
        tree.set_badge_count(3);
    }
    // The first update that can reach the listener: it must carry the count of 3 set while no bus
    // answered, next to the new progress of 0.25.
    tree.set_badge_progress({2, 0.25});
    const std::vector<Message> sent = updates(1);
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(shown_by(sent.back()), (BadgeShown{3, true, 0.25, true, false}));
}

} // namespace
