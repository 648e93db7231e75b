// The tray service on a real bus, seen by the status notifier watcher (the
// GDBus test peer) and by gdbus, busctl and dbus-send.
#include "peer_fixture.hpp"

#include <kuv/platform-linux/object.hpp>
#include <kuv/platform-linux/tray_item.hpp>
#include <kuv/platform-linux/tray_menu.hpp>
#include <kuv/platform-linux/tray_service.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <fmt/format.h>

#include <future>
#include <sstream>
#include <mutex>
#include <unistd.h>

namespace kuv::dbus {
namespace {

using namespace std::chrono_literals;

// The service runs inside the test process, so its own pid is the one expected: pid 4321 and
// counter 2 give "org.kde.StatusNotifierItem-4321-2".
std::string own_name(std::uint32_t counter) {
    return fmt::format("org.kde.StatusNotifierItem-{}-{}", ::getpid(), counter);
}

// The registration counter in a well-known tray name.
std::uint32_t counter_of(const std::string& name) { return std::stoul(name.substr(name.rfind('-') + 1)); }

// Starts the tray service on the fixture's connection and collects its events. The tests look at
// it from outside, through a second connection or a command line tool, so what they see has
// crossed the bus.
class TrayPeer : public testing::PeerTest {
protected:
    static TrayItemFields fields() {
        TrayItemFields item;
        item.id = "ostrel";
        item.title = "Ostrel";
        item.icon_name = "ostrel";
        return item;
    }

    // The callback captures the fixture, so the service has to go first; the tests see to that by
    // holding it in a local of the test body.
    Result<std::unique_ptr<TrayService>> start_tray() {
        return TrayService::start(bus(), fields(), {MenuItem{"Open", {}, 1}, MenuItem{"Quit", {}, 2}},
                                  [this](const TrayEvent& event) {
                                      // Events come in while the test thread is blocked waiting
                                      // for a peer tool, so the list is shared between threads and
                                      // needs the lock.
                                      std::lock_guard lock(m_lock);
                                      m_events.push_back(event);
                                  });
    }
    // Returns a copy, so the caller can compare it without holding the lock.
    std::vector<TrayEvent> events() {
        std::lock_guard lock(m_lock);
        return m_events;
    }
    // Whether our connection answers for an object at the path.
    bool has_object(const std::string& path) {
        // Asks by unique name, which still reaches our connection after the service has released
        // its well-known name.
        auto reply = second_connection().call(bus().unique_name(), path, "org.freedesktop.DBus.Introspectable",
                                              "Introspect", {});
        // Only UnknownObject counts as an absent object. Any other error, such as a timeout, fails
        // the test instead of passing for a clean removal.
        EXPECT_TRUE(reply || reply.error().name() == "org.freedesktop.DBus.Error.UnknownObject");
        return reply.has_value();
    }
    // True if either object is left, so expecting false demands that both are gone.
    bool has_tray_objects() { return has_object("/StatusNotifierItem") || has_object("/MenuBar"); }
    testing::ChildProcess::Finished gdbus_call(const std::string& path, std::vector<std::string> method_and_args) {
        std::vector<std::string> argv = {"gdbus", "call", "--address", "{address}", "--dest", bus().unique_name(),
                                         "--object-path", path, "--method"};
        // The method name has to follow "--method" directly, so it is the first element of the
        // vector and its arguments come after it.
        argv.insert(argv.end(), method_and_args.begin(), method_and_args.end());
        return run(argv);
    }

private:
    std::mutex m_lock;
    std::vector<TrayEvent> m_events;
};

TEST_F(TrayPeer, RegistersWithAPresentWatcherUnderAWellKnownName) {
    auto watcher = start_gdbus_peer("watcher");
    auto tray = start_tray();
    ASSERT_TRUE(tray.has_value()) << tray.error().display();
    std::string name = (*tray)->service_name();
    // The counter is taken from the name itself, so this checks the prefix and the pid. The number
    // depends on how many services the process has started before.
    EXPECT_EQ(name, own_name(counter_of(name)));
    EXPECT_TRUE((*tray)->owns_name());
    EXPECT_EQ(watcher->read_line(), "registered " + name);
    EXPECT_TRUE(second_connection().name_has_owner(name));
    EXPECT_TRUE(has_object("/StatusNotifierItem"));
    EXPECT_TRUE(has_object("/MenuBar"));

    tray->reset();
    EXPECT_FALSE(has_tray_objects());
    // The name must be released at the bus before another connection asks about it; without the
    // round trip that question could overtake the release.
    sync_with_bus();
    EXPECT_FALSE(second_connection().name_has_owner(name));
}

// A missing watcher does not fail the start: the service keeps its name and registers each time a
// watcher takes the watcher name.
TEST_F(TrayPeer, RegistersOnceAWatcherAppears) {
    auto tray = start_tray();
    ASSERT_TRUE(tray.has_value()) << tray.error().display();
    std::string name = (*tray)->service_name();
    auto watcher = start_gdbus_peer("watcher");
    EXPECT_EQ(watcher->read_line(), "registered " + name);
    // Another name changing owner, or a watcher leaving, sends nothing.
    Connection other = second_connection();
    // Answer 1 means this connection became the owner, so the bus has announced an owner change
    // that the service must ignore.
    ASSERT_EQ(other.request_name("dev.tamberly.Unrelated", 4), 1u);
    watcher.reset();
    auto second_watcher = start_gdbus_peer("watcher");
    EXPECT_EQ(second_watcher->read_line(), "registered " + name);
    // A stray or repeated registration would show up as a second line within this time.
    EXPECT_FALSE(second_watcher->read_line(std::chrono::milliseconds(300)).has_value());
}

TEST_F(TrayPeer, InASandboxUsesTheUniqueName) {
    // Has to be in place before the start, which chooses the name to register.
    kuv::testing::ScopedEnv env{{"SNAP", ""}};
    ASSERT_TRUE(is_sandboxed());
    auto watcher = start_gdbus_peer("watcher");
    auto tray = start_tray();
    ASSERT_TRUE(tray.has_value()) << tray.error().display();
    EXPECT_EQ((*tray)->service_name(), bus().unique_name());
    // The unique name belongs to the connection, so there is no name to release and the reset
    // below has only the objects to remove.
    EXPECT_FALSE((*tray)->owns_name());
    EXPECT_EQ(watcher->read_line(), "registered " + bus().unique_name());
    tray->reset();
    EXPECT_FALSE(has_tray_objects());
}

// Predicts the next name by starting one service and adding one to its counter. If the first got
// 7, another connection takes 8, the failed start asks for 8, and the start after it gets 9.
TEST_F(TrayPeer, ATakenNameFailsTheStartAndUndoesIt) {
    std::uint32_t counter;
    {
        auto first = start_tray();
        ASSERT_TRUE(first.has_value()) << first.error().display();
        counter = counter_of((*first)->service_name());
    }
    Connection other = second_connection();
    // Flag 4 is do-not-queue, and answer 1 confirms that the name is really taken before the tray
    // tries it.
    ASSERT_EQ(other.request_name(own_name(counter + 1), 4), 1u);
    auto failed = start_tray();
    ASSERT_FALSE(failed.has_value());
    // 3 is the bus's answer for a name that already has an owner when the caller does not queue.
    EXPECT_EQ(failed.error(), Error::protocol("could not own " + own_name(counter + 1) + " (RequestName answered 3)"));
    EXPECT_FALSE(has_tray_objects());

    auto next = start_tray();
    ASSERT_TRUE(next.has_value()) << next.error().display();
    // The failed start has used up its number. That this start succeeds also shows that the object
    // paths are free again.
    EXPECT_EQ((*next)->service_name(), own_name(counter + 2));
}

TEST_F(TrayPeer, ARefusingWatcherFailsTheStartAndUndoesIt) {
    Connection watcher = second_connection();
    // The watcher is played by a connection of the test itself, as the GDBus peer accepts every
    // registration. Exporting before requesting the name keeps the service from finding a watcher
    // without an object.
    ASSERT_TRUE(watcher.export_object("/StatusNotifierWatcher", [](const IncomingCall&) -> MethodResult {
        return std::unexpected(MethodError{"org.kde.StatusNotifierWatcher.Error.Full", "no room"});
    }));
    ASSERT_EQ(watcher.request_name("org.kde.StatusNotifierWatcher", 4), 1u);
    auto failed = start_tray();
    ASSERT_FALSE(failed.has_value());
    // The watcher's own error reaches the caller of start, shown as name and message.
    EXPECT_EQ(failed.error().display(), "org.kde.StatusNotifierWatcher.Error.Full: no room");
    EXPECT_FALSE(has_tray_objects());
    sync_with_bus();
    auto names = watcher.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", {});
    ASSERT_TRUE(names.has_value());
    // Looks for the prefix, since a failed start returns no service to ask for its name.
    for (const Value& name : *names->at(0).as_array())
        EXPECT_FALSE(name.as_str()->starts_with("org.kde.StatusNotifierItem-")) << *name.as_str();
}

TEST_F(TrayPeer, ObjectsAreIntrospectedAsWritten) {
    auto tray = start_tray();
    ASSERT_TRUE(tray.has_value());
    Connection client = second_connection();
    const std::pair<const char*, std::string_view> objects[] = {{"/StatusNotifierItem", item_introspection_text()},
                                                                {"/MenuBar", menu_introspection_text()}};
    for (const auto& [path, text] : objects) {
        SCOPED_TRACE(path);
        auto xml = client.call(bus().unique_name(), path, "org.freedesktop.DBus.Introspectable", "Introspect", {});
        ASSERT_TRUE(xml.has_value());
        // The reply must be exactly one string, equal to the generated XML.
        EXPECT_EQ(*xml, std::vector<Value>{Value::string(introspection_xml(text, {}))});
        // Exit status 0 shows that a parser other than ours accepts the XML.
        auto parsed = run({"gdbus", "introspect", "--address", "{address}", "--dest", bus().unique_name(),
                           "--object-path", path});
        EXPECT_EQ(parsed.status, 0);
    }
    auto item = run({"gdbus", "introspect", "--address", "{address}", "--dest", bus().unique_name(), "--object-path",
                     "/StatusNotifierItem"});
    EXPECT_NE(item.output.find("readonly a(iiay) IconPixmap"), std::string::npos) << item.output;
    // The two spaces after "in" are gdbus's own padding.
    EXPECT_NE(item.output.find("Scroll(in  i delta,"), std::string::npos) << item.output;
}

TEST_F(TrayPeer, PeersReadPropertiesAndActivateTheItem) {
    auto tray = start_tray();
    ASSERT_TRUE(tray.has_value());
    auto title = run({"busctl", "--address={address}", "get-property", bus().unique_name(), "/StatusNotifierItem",
                      "org.kde.StatusNotifierItem", "Title"});
    // busctl prints the type signature before the value.
    EXPECT_EQ(title.output, "s \"Ostrel\"\n");
    auto menu = gdbus_call("/StatusNotifierItem", {"org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Menu"});
    // Get returns a variant, which gdbus prints in angle brackets inside the reply's tuple.
    EXPECT_EQ(menu.output, "(<objectpath '/MenuBar'>,)\n");

    EXPECT_EQ(gdbus_call("/StatusNotifierItem", {"org.kde.StatusNotifierItem.Activate", "5", "6"}).output, "()\n");
    auto scroll = run({"dbus-send", "--bus={address}", "--print-reply", "--dest=" + bus().unique_name(),
                       "/StatusNotifierItem", "org.kde.StatusNotifierItem.Scroll", "int32:-1", "string:Horizontal"});
    EXPECT_EQ(scroll.status, 0);
    // Both calls have been answered by now, so the events are there without waiting. "Horizontal"
    // becomes the true in Scroll.
    EXPECT_EQ(events(), (std::vector<TrayEvent>{{TrayEvent::Activate{5, 6}}, {TrayEvent::Scroll{-1, true}}}));

    // Activate takes two integers, so a call with one must fail.
    auto wrong = gdbus_call("/StatusNotifierItem", {"org.kde.StatusNotifierItem.Activate", "5"});
    EXPECT_NE(wrong.status, 0);
    auto set = run({"busctl", "--address={address}", "set-property", bus().unique_name(), "/StatusNotifierItem",
                    "org.kde.StatusNotifierItem", "Title", "s", "x"});
    EXPECT_NE(set.status, 0);
}

TEST_F(TrayPeer, MenuClicksAndLayoutRevisions) {
    auto tray = start_tray();
    ASSERT_TRUE(tray.has_value());
    // The arguments are the entry's id, the event type, a variant with data and a timestamp; id 2
    // is "Quit" from start_tray.
    EXPECT_EQ(gdbus_call("/MenuBar", {"com.canonical.dbusmenu.Event", "2", "clicked", "<''>", "0"}).output, "()\n");
    EXPECT_EQ(events(), std::vector<TrayEvent>{{TrayEvent::MenuItem{2}}});

    Connection client = second_connection();
    // The match makes the bus route the signal to this client, and the subscription hands it to
    // the callback. Both come before set_menu, or the signal could be missed.
    ASSERT_TRUE(client.add_match("type='signal',interface='com.canonical.dbusmenu'").has_value());
    std::promise<Message> updated;
    // A promise can be set once only, so the menu may change just once while this subscription is
    // active.
    client.subscribe(MatchRule{}.member("LayoutUpdated"), [&](const Connection&, const Message& m) { updated.set_value(m); });
    ASSERT_TRUE((*tray)->set_menu({MenuItem{"Only", {}, 9}}).has_value());
    Message signal = updated.get_future().get();
    EXPECT_EQ(signal.path, "/MenuBar");
    // The body is the new revision and the parent whose layout changed; parent 0 is the root, so
    // the whole menu is to be fetched again.
    EXPECT_EQ(signal.body, (std::vector<Value>{Value(std::uint32_t{2}), Value(0)}));

    // Asks for everything below the root, as depth -1 means no limit, with just the label
    // property. Writing "int32 -1" keeps the argument from starting with a minus, which gdbus
    // would take for an option.
    auto layout = gdbus_call("/MenuBar", {"com.canonical.dbusmenu.GetLayout", "0", "int32 -1", "['label']"});
    // The revision matches the signal's, and entry 9 alone has replaced the two entries from the
    // start.
    EXPECT_EQ(layout.output, "(uint32 2, (0, @a{sv} {}, [<(9, {'label': <'Only'>}, @av [])>]))\n");
}

TEST_F(TrayPeer, SettersAnnounceChanges) {
    auto tray = start_tray();
    ASSERT_TRUE(tray.has_value());
    Connection client = second_connection();
    ASSERT_TRUE(client.add_match("type='signal',interface='org.kde.StatusNotifierItem'").has_value());
    std::mutex lock;
    std::vector<std::string> members;
    std::promise<void> done;
    client.subscribe(MatchRule{}.interface("org.kde.StatusNotifierItem"), [&](const Connection&, const Message& m) {
        std::lock_guard guard(lock);
        members.push_back(*m.member);
        // Testing for exactly three sets the promise once, even if more signals came.
        if (members.size() == 3) done.set_value();
    });
    ASSERT_TRUE((*tray)->set_title("New").has_value());
    ASSERT_TRUE((*tray)->set_tooltip("Tip").has_value());
    ASSERT_TRUE((*tray)->set_icon("other", {*IconPixmap::from_rgba(1, 1, Bytes{1, 2, 3, 4})}).has_value());
    // The third entry is stored before the promise is set, so after this wait all three are
    // visible to the test thread.
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(members, (std::vector<std::string>{"NewTitle", "NewToolTip", "NewIcon"}));

    auto tooltip = gdbus_call("/StatusNotifierItem", {"org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip"});
    // The text is the third field, after icon name and pixmaps. gdbus writes out the type of the
    // empty array because it cannot be inferred.
    EXPECT_EQ(tooltip.output, "(<('', @a(iiay) [], 'Tip', '')>,)\n");
    auto pixmap = gdbus_call("/StatusNotifierItem", {"org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "IconPixmap"});
    // The pixel went in as RGBA 1, 2, 3, 4 and goes out as ARGB, so the alpha 4 moves to the
    // front.
    EXPECT_EQ(pixmap.output, "(<[(1, 1, [byte 0x04, 0x01, 0x02, 0x03])]>,)\n");
}

} // namespace
} // namespace kuv::dbus
