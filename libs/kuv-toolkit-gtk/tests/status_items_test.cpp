// Status items on a private session bus with a watcher of the test's own:
// an item registers, its menu layout and clicks round-trip, an unchanged
// list sends nothing, a change sends only its own signal, and an item left
// out of the list leaves the bus.
#include "gtk_fixture.hpp"
#include "tray/status_items.hpp"

#include <kuv/platform-linux/connection.hpp>
#include <kuv/platform-linux/testing/test_bus.hpp>
#include <kuv/platform-linux/testing/test_watcher.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>

#include <algorithm>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace status_items_test {

using kuv::dbus::Connection;
using kuv::dbus::Value;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;
namespace tray = kuv::gtk::tray;

// The fixture's members do the setting up: the private bus, the environment that points to it and
// the test's own watcher all exist before SetUp runs, and they outlive TearDown. A test body can
// therefore go straight to showing items and then read the outcome from the watcher or from the
// recorded events.
class StatusItems : public kuv::gtk::testing::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        kuv::gtk::set_event_sink([this](std::uint64_t key, kuv::Event event) { events.emplace_back(key, std::move(event)); });
    }
    // The empty list takes down whatever a test left shown while the private bus is still running,
    // since the members are destroyed after this. The sink goes too, because its lambda holds a
    // pointer to this fixture.
    void TearDown() override {
        tray::show_status_items({});
        kuv::gtk::set_event_sink(nullptr);
    }

    // The entries get menu ids by position, starting at 1: the inbox entry is 1, the separator 2
    // and quit 3. No title and no activation action are set, and the tests rely on both being
    // absent.
    static kuv::StatusItemSpec planner_item() {
        kuv::MenuItem open;
        open.title = "Open_inbox";
        open.action = 7;
        kuv::MenuItem quit;
        quit.role = kuv::MenuRole::Quit;
        kuv::StatusItemSpec spec;
        spec.id = "planner";
        spec.tooltip = "3 due today";
        spec.menu = {open, kuv::MenuSeparator{}, quit};
        return spec;
    }
    // Calls the item from the watcher's connection, as a desktop would. A failed call is reported
    // here and gives an empty vector, so a caller must check the size before it indexes the reply.
    std::vector<Value> call_item(const std::string& path, const std::string& interface, const std::string& member,
                                 std::vector<Value> arguments) {
        const auto name = tray::status_item_bus_name("planner");
        EXPECT_TRUE(name);
        auto reply = watcher.bus().call(name.value_or(""), path, interface, member, std::move(arguments));
        EXPECT_TRUE(reply) << (reply ? "" : reply.error().display());
        return reply ? *reply : std::vector<Value>{};
    }
    // The desktop's watcher goes away; the release is sent without a reply,
    // so the bus is asked until it says so.
    void stop_watcher() {
        ASSERT_TRUE(watcher.bus().release_name("org.kde.StatusNotifierWatcher"));
        ASSERT_TRUE(run_until([&] { return !watcher.bus().name_has_owner("org.kde.StatusNotifierWatcher"); },
                              std::chrono::seconds(30)));
    }
    // The item's signals, once `expected` of them crossed the bus and any
    // more had a while to follow.
    std::vector<std::string> signals_seen(std::size_t expected) {
        // Signals are moved out of the watcher on every poll, so they have to be gathered here or
        // earlier ones would be lost.
        std::vector<std::string> seen;
        const auto take = [&] { std::ranges::move(watcher.take_signals(), std::back_inserter(seen)); };
        EXPECT_TRUE(run_until([&] {
            take();
            return seen.size() >= expected;
        })) << "only " << seen.size() << " of " << expected << " signals came";
        // With `expected` at 0 the wait above ends at once, and this pause is what gives an
        // unwanted signal time to show up. Surplus signals are returned as well, so comparing with
        // an exact list also catches one too many.
        run_for(std::chrono::milliseconds(300));
        take();
        return seen;
    }

    // The bus has to stay the first member: the two after it read its address in their
    // initialisers, and members are built in the order of declaration and destroyed in reverse.
    kuv::dbus::testing::TestBus bus;
    kuv::testing::ScopedEnv env{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
    kuv::dbus::testing::TestWatcher watcher{bus.address()};
    std::vector<std::pair<std::uint64_t, kuv::Event>> events;
};

TEST_F(StatusItems, AnItemRegistersAndItsMenuAndClicksRoundTrip) {
    EXPECT_TRUE(tray::status_watcher_present());
    tray::show_status_items({planner_item()});
    const auto name = tray::status_item_bus_name("planner");
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->starts_with("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-"));
    // Registration crosses the bus asynchronously, so the loop has to run until the watcher has
    // heard of the item.
    ASSERT_TRUE(run_until([&] { return !watcher.registered().empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(watcher.registered(), std::vector<std::string>{*name});

    // Asks for the layout from the root, id 0, to unlimited depth, -1, with an empty list of names
    // that stands for all properties. The reply holds a revision and then the root's structure of
    // id, properties and children.
    const auto layout = call_item("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                  {Value(std::int32_t{0}), Value(std::int32_t{-1}), Value::array("s")});
    ASSERT_EQ(layout.size(), 2U);
    std::vector<std::pair<std::int32_t, std::string>> shown;
    // Field 2 of the root is its children, each a variant around a structure of the same shape. A
    // child without a label property, such as the separator, keeps the empty string.
    for (const Value& child : *layout[1].as_struct()->at(2).as_array()) {
        const auto& fields = *child.get_if<Value::Variant>()->inner->as_struct();
        std::string label;
        for (const Value& property : *fields.at(1).as_array()) {
            const auto* entry = property.get_if<Value::DictEntry>();
            if (entry->key->as_str() == "label")
                label = std::string(*entry->value->get_if<Value::Variant>()->inner->as_str());
        }
        shown.emplace_back(*fields.at(0).get_if<std::int32_t>(), label);
    }
    // A single underscore in a dbusmenu label marks the access key, so a literal one is sent
    // doubled. The quit entry was given no title and takes its label from its role.
    EXPECT_EQ(shown, (std::vector<std::pair<std::int32_t, std::string>>{{1, "Open__inbox"}, {2, ""}, {3, "Quit"}}));

    call_item("/MenuBar", "com.canonical.dbusmenu", "Event",
              {Value(std::int32_t{1}), Value::string("clicked"), Value::variant(Value::string("")), Value(std::uint32_t{0})});
    ASSERT_TRUE(run_until([&] { return !events.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(events.front().first, kuv::no_target);
    EXPECT_EQ(events.front().second, kuv::Event(kuv::ev::Action{7}));
    // Id 3 resolves through the entry's role, so the result is the quit command with no action
    // number.
    EXPECT_EQ(tray::resolve_event("planner", {kuv::TrayEvent::MenuItem{3}}),
              (tray::ResolvedEvent{tray::TrayAction::Kind::QuitCommand, 0, false}));
    EXPECT_EQ(tray::resolve_event("planner", {kuv::TrayEvent::MenuItem{2}}), std::nullopt);  // a separator
    EXPECT_EQ(tray::resolve_event("planner", {kuv::TrayEvent::Activate{}}), std::nullopt);   // no activation action
    EXPECT_EQ(tray::resolve_event("other", {kuv::TrayEvent::MenuItem{1}}), std::nullopt);
}

TEST_F(StatusItems, OnlyWhatChangedIsSentAndAnItemLeftOutLeavesTheBus) {
    kuv::StatusItemSpec spec = planner_item();
    tray::show_status_items({spec});
    ASSERT_TRUE(run_until([&] { return !watcher.registered().empty(); }, std::chrono::seconds(60)));
    // Drops whatever was sent while the item was being set up, so that the checks below see just
    // the effect of their own list.
    watcher.take_signals();

    tray::show_status_items({spec});
    EXPECT_TRUE(signals_seen(0).empty());

    spec.tooltip = "4 due today";
    tray::show_status_items({spec});
    EXPECT_EQ(signals_seen(1), std::vector<std::string>{"NewToolTip"});
    // The spec has no title, so the first tooltip was used for it. Reading the property back shows
    // that it kept that text when the tooltip changed.
    const auto title = call_item("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                 {Value::string("org.kde.StatusNotifierItem"), Value::string("Title")});
    ASSERT_EQ(title.size(), 1U);
    EXPECT_EQ(title[0].get_if<Value::Variant>()->inner->as_str(), "3 due today");  // the title was not sent again

    // The menu and the activation change in the same list, yet one signal is expected, for the
    // menu. The activation is looked up when the event arrives, so action 9 applies without the
    // desktop being told.
    spec.menu.pop_back();
    spec.activate = 9;
    tray::show_status_items({spec});
    EXPECT_EQ(signals_seen(1), std::vector<std::string>{"LayoutUpdated"});  // a new activation alone sends nothing
    EXPECT_EQ(tray::resolve_event("planner", {kuv::TrayEvent::Activate{}}),
              (tray::ResolvedEvent{tray::TrayAction::Kind::MenuAction, 9, true}));

    // The name is copied first because the lookup finds nothing once the item has left the list.
    const std::string name = *tray::status_item_bus_name("planner");
    tray::show_status_items({});
    EXPECT_FALSE(tray::status_item_bus_name("planner"));
    EXPECT_TRUE(run_until([&] { return !watcher.bus().name_has_owner(name); }, std::chrono::seconds(60)));
}

TEST_F(StatusItems, AnItemThatCouldNotBeShownIsTriedAgainWithTheNextList) {
    {
        // Points to a socket path that does not exist, for this block alone, so connecting fails.
        // The private bus's address is back in force when the block ends.
        const kuv::testing::ScopedEnv no_bus{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (bus.directory() / "absent").string()}};
        tray::show_status_items({planner_item()});
        EXPECT_FALSE(tray::status_item_bus_name("planner"));
        EXPECT_FALSE(tray::status_watcher_present());
    }
    // The list is the same as the one that failed. It must not count as unchanged, or the item
    // would never reach the bus.
    tray::show_status_items({planner_item()});
    EXPECT_TRUE(tray::status_item_bus_name("planner"));
    EXPECT_TRUE(run_until([&] { return !watcher.registered().empty(); }, std::chrono::seconds(60)));
}

TEST_F(StatusItems, TheTreeHandsOnItsWholeListAndIgnoresAnythingElse) {
    kuv::gtk::NativeTree tree;
    // A payload of another type, here a string that happens to equal the item's id, must leave the
    // list as it was.
    tree.update_status_item(kuv::AnyValue::make<std::string>("planner"));
    EXPECT_FALSE(tray::status_item_bus_name("planner"));
    tree.update_status_item(kuv::AnyValue::make<std::vector<kuv::StatusItemSpec>>(std::vector{planner_item()}));
    EXPECT_TRUE(tray::status_item_bus_name("planner"));
    tree.update_status_item(kuv::AnyValue::make<std::vector<kuv::StatusItemSpec>>());
    EXPECT_FALSE(tray::status_item_bus_name("planner"));
}

// Only an item the desktop shows keeps the application running without
// windows: none on the bus, or one that no watcher shows, does not.
TEST_F(StatusItems, TheTreeKeepsTheApplicationOnlyForAnItemOnTheDesktop) {
    kuv::gtk::NativeTree tree;
    EXPECT_FALSE(tree.set_status_item(true)) << "no item on the bus";
    tray::show_status_items({planner_item()});
    EXPECT_TRUE(tree.set_status_item(true));
    EXPECT_FALSE(tree.set_status_item(false));
    stop_watcher();
    EXPECT_FALSE(tree.set_status_item(true)) << "an item with no watcher to show it";
}

TEST_F(StatusItems, WithoutAWatcherNoStatusItemIsSupportedAndAWatcherStartedLaterGetsTheItem) {
    stop_watcher();
    EXPECT_FALSE(tray::status_watcher_present());
    tray::show_status_items({planner_item()});
    ASSERT_TRUE(tray::status_item_bus_name("planner"));  // on the bus, waiting for a watcher
    // Gives a mistaken registration time to arrive before its absence is checked.
    run_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(watcher.registered().empty());

    // Taking the name again on the same connection plays a watcher that starts after the item. The
    // list is not shown again, so the item itself has to notice the new owner and register.
    ASSERT_EQ(*watcher.bus().request_name("org.kde.StatusNotifierWatcher", 4), 1U);
    ASSERT_TRUE(run_until([&] { return !watcher.registered().empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(watcher.registered(), std::vector<std::string>{*tray::status_item_bus_name("planner")});
}

} // namespace status_items_test
