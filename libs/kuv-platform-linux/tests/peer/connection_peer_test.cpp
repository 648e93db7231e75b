// The connection and its reader thread on a real dbus-daemon, with
// independent peers on the other side.
#include "peer_fixture.hpp"

#include <kuv/platform-linux/object.hpp>

#include <csignal>
#include <fstream>
#include <future>

namespace kuv::dbus {
namespace {

using namespace std::chrono_literals;

// In the calls below this string is both the destination and the interface, since the bus uses one
// name for the two.
constexpr const char* bus_name = "org.freedesktop.DBus";
constexpr const char* bus_path = "/org/freedesktop/DBus";

class BusConnection : public testing::PeerTest {};

TEST_F(BusConnection, SaysHelloAndCallsTheBus) {
    EXPECT_TRUE(bus().unique_name().starts_with(":1."));
    auto names = bus().call(bus_name, bus_path, bus_name, "ListNames", {});
    ASSERT_TRUE(names.has_value()) << names.error().display();
    std::vector<std::string> listed;
    for (const Value& name : *names->at(0).as_array()) listed.emplace_back(*name.as_str());
    // The daemon hands out the unique name and lists it among the connected names, so finding it
    // shows that both sides agree on who this connection is.
    EXPECT_NE(std::find(listed.begin(), listed.end(), bus().unique_name()), listed.end());
}

TEST_F(BusConnection, OwnsAndReleasesNames) {
    // In the D-Bus protocol flag 4 means do not queue for a name that is taken. The results then
    // read 1 for new owner, 4 for already the owner, and 3 for the second connection, which finds
    // the name in use.
    EXPECT_EQ(bus().request_name("dev.tamberly.Test", 4), 1u);
    EXPECT_EQ(bus().request_name("dev.tamberly.Test", 4), 4u);
    EXPECT_TRUE(second_connection().name_has_owner("dev.tamberly.Test"));
    EXPECT_EQ(second_connection().request_name("dev.tamberly.Test", 4), 3u);
    ASSERT_TRUE(bus().release_name("dev.tamberly.Test").has_value());
    sync_with_bus();
    EXPECT_FALSE(bus().name_has_owner("dev.tamberly.Test"));
}

TEST_F(BusConnection, RemoteErrorsCarryNameAndText) {
    // Nobody owns this name, so the daemon itself answers with an error. Its wording belongs to
    // the daemon, so the checks below ask just that the text is not empty and that display() joins
    // it to the name.
    auto result = bus().call("dev.tamberly.Nobody", "/x", "a.b", "M", {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), Error::Kind::Remote);
    EXPECT_EQ(result.error().name(), "org.freedesktop.DBus.Error.ServiceUnknown");
    EXPECT_EQ(result.error().display(), "org.freedesktop.DBus.Error.ServiceUnknown: " + result.error().text());
    EXPECT_FALSE(result.error().text().empty());
}

TEST_F(BusConnection, SilentPeersTimeOut) {
    auto silent = start_gdbus_peer("silent");
    // The clock starts once the peer has been started, so the time measured is that of the call.
    // No limit is passed, which puts the default timeout of call to the test.
    auto started = std::chrono::steady_clock::now();
    auto result = bus().call("dev.tamberly.Silent", "/Silent", "dev.tamberly.Silent", "Hang", {});
    EXPECT_EQ(result.error().display(), "D-Bus call timed out");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2s);
    // The connection goes on working.
    EXPECT_TRUE(bus().name_has_owner("dev.tamberly.Silent"));
}

TEST_F(BusConnection, SignalsFromOtherClientsReachSubscriptions) {
    std::promise<Message> received;
    // Two steps are needed for a broadcast: add_match asks the daemon to route it to this
    // connection, and subscribe picks the handler within the process. Both come before dbus-send
    // runs, as a signal sent earlier would be lost.
    ASSERT_TRUE(bus().add_match("type='signal',interface='dev.tamberly.Test'").has_value());
    bus().subscribe(MatchRule{}.interface("dev.tamberly.Test").member("Changed"),
                    [&](const Connection&, const Message& signal) { received.set_value(signal); });
    auto sent = run({"dbus-send", "--bus={address}", "--type=signal", "/x", "dev.tamberly.Test.Changed", "string:hé",
                     "int32:-4"});
    ASSERT_EQ(sent.status, 0);
    // dbus-send may exit before the signal has reached this process, so the test waits for the
    // handler. A promise can be fulfilled once, which suits the single signal sent.
    Message signal = received.get_future().get();
    EXPECT_EQ(signal.path, "/x");
    EXPECT_EQ(signal.body, (std::vector<Value>{Value::string("hé"), Value(-4)}));
    // The sender was not given on the command line: the daemon fills it in with the unique name of
    // the dbus-send process.
    EXPECT_TRUE(signal.sender->starts_with(":1."));
}

TEST_F(BusConnection, AnswersPeerMethodsToOtherClients) {
    auto ping = run({"busctl", "--address={address}", "call", bus().unique_name(), "/any/where",
                     "org.freedesktop.DBus.Peer", "Ping"});
    EXPECT_EQ(ping.status, 0);
    auto id = run({"gdbus", "call", "--address", "{address}", "--dest", bus().unique_name(), "--object-path", "/",
                   "--method", "org.freedesktop.DBus.Peer.GetMachineId"});
    EXPECT_EQ(id.status, 0);
    std::string machine_id;
    if (std::ifstream("/etc/machine-id") >> machine_id) {
        // gdbus prints the reply body as a tuple, and a tuple of one keeps its trailing comma.
        EXPECT_EQ(id.output, "('" + machine_id + "',)\n");
    }
}

TEST_F(BusConnection, IntrospectionOfParentPathsListsChildren) {
    // Refuses every call, so the introspection data below has to come from the connection.
    auto handler = [](const IncomingCall& call) -> MethodResult { return std::unexpected(unknown_method_error(call)); };
    ASSERT_TRUE(bus().export_object("/StatusNotifierItem", handler));
    ASSERT_TRUE(bus().export_object("/MenuBar", handler));
    auto reply = second_connection().call(bus().unique_name(), "/", "org.freedesktop.DBus.Introspectable", "Introspect", {});
    ASSERT_TRUE(reply.has_value()) << reply.error().display();
    std::vector<std::string> children = {"MenuBar", "StatusNotifierItem"};
    EXPECT_EQ(*reply, std::vector<Value>{Value::string(introspection_xml("", children))});

    auto tree = run({"busctl", "--address={address}", "tree", "--list", bus().unique_name()});
    // busctl finds the tree by introspecting from the root down. The root appears without being
    // exported, and the two objects are found through its list of children.
    EXPECT_EQ(tree.output, "/\n/MenuBar\n/StatusNotifierItem\n");

    auto missing = run({"dbus-send", "--bus={address}", "--print-reply", "--dest=" + bus().unique_name(), "/nothing",
                        "org.freedesktop.DBus.Introspectable.Introspect"});
    EXPECT_NE(missing.status, 0);
}

TEST_F(BusConnection, BigEndianCallsAreReadAndAnswered) {
    // Sends the arguments back as the reply body, so each value in the line expected below has
    // been both read and written by this connection.
    ASSERT_TRUE(bus().export_object("/Echo", [](const IncomingCall& call) -> MethodResult { return call.body; }));
    auto peer = start_gdbus_peer("big-endian", {bus().unique_name()});
    EXPECT_EQ(peer->read_line(),
              "(byte 0x07, int16 -2, uint16 513, -70000, uint32 4000000000, int64 -5000000000, uint64 9000000000, "
              "1.25, 'grüße', objectpath '/a/b', signature 'a{sv}', {'answer': <int64 -42>, 'ratio': <0.5>}, (true, "
              "<'inner'>))");
    EXPECT_EQ(peer->wait(std::chrono::seconds(30)), 0);
}

TEST_F(BusConnection, RefusesTextThatIsNotUtf8BeforeSending) {
    // 0xc3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. The text is
    // refused while the signal is being encoded, before any of it reaches the socket.
    auto refused = bus().emit_signal("/x", "dev.tamberly.Test", "Changed", {Value::string("\xc3\x28")});
    EXPECT_EQ(refused.error(), Error::protocol("string is not UTF-8"));
    // The bus never saw it, so it kept the connection.
    EXPECT_TRUE(bus().name_has_owner(bus().unique_name()));
}

TEST_F(BusConnection, ExportedObjectsAnswerCallsFromGdbus) {
    ASSERT_TRUE(bus().export_object("/Calc", [](const IncomingCall& call) -> MethodResult {
        if (call.member != "Add") return std::unexpected(unknown_method_error(call));
        // get_if gives null for another type, so size and types are checked, in that order, before
        // the dereferences below. One argument fails on the size alone.
        if (call.body.size() != 2 || !call.body[0].get_if<std::int32_t>() || !call.body[1].get_if<std::int32_t>())
            return std::unexpected(invalid_args_error("expected (ii)"));
        return std::vector<Value>{Value(*call.body[0].get_if<std::int32_t>() + *call.body[1].get_if<std::int32_t>())};
    }));
    auto call = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = {"gdbus", "call", "--address", "{address}", "--dest", bus().unique_name(),
                                         "--object-path", "/Calc", "--method"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    };
    // gdbus reads the bare numbers as int32, which is the type the handler demands: 2 + 40 gives
    // 42.
    EXPECT_EQ(call({"dev.tamberly.Calc.Add", "2", "40"}).output, "(42,)\n");
    EXPECT_NE(call({"dev.tamberly.Calc.Add", "2"}).status, 0);
    EXPECT_NE(call({"dev.tamberly.Calc.Sub", "2", "1"}).status, 0);
}

TEST_F(BusConnection, ClosesWhenTheBusGoesAway) {
    stop_bus();
    // The reader thread notices the end of the stream in its own time, so the test polls. The
    // deadline turns a connection that does not close into a failed check instead of a hang.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!bus().is_closed() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(bus().is_closed());
    EXPECT_EQ(bus().call(bus_name, bus_path, bus_name, "ListNames", {}).error(), Error::closed());
    // The bus's own name always has an owner while the bus runs, so false here stands for a query
    // that could not be made.
    EXPECT_FALSE(bus().name_has_owner(bus_name));
}

} // namespace
} // namespace kuv::dbus
