// The connection and its reader thread against a scripted far end.
#include "loopback.hpp"

#include <kuv/platform-linux/object.hpp>

#include <filesystem>
#include <fstream>
#include <future>

namespace kuv::dbus {
namespace {

using namespace std::chrono_literals;

// The reply reaches its waiting caller through reply_serial, so call must be the message as it was
// sent, with the serial the connection gave it.
Message reply_to(const Message& call, std::vector<Value> body) {
    Message reply;
    reply.type = MessageType::MethodReturn;
    reply.reply_serial = call.serial;
    reply.body = std::move(body);
    return reply;
}

// Answers go to the fixed sender, as the ping test checks. The interface is optional because a
// D-Bus call may leave it out.
Message incoming_call(std::uint32_t serial, std::string path, std::optional<std::string> interface, std::string member,
                      std::uint8_t flags = 0) {
    Message call;
    call.type = MessageType::MethodCall;
    call.serial = serial;
    call.path = std::move(path);
    call.interface = std::move(interface);
    call.member = std::move(member);
    call.sender = ":1.5";
    call.flags = flags;
    return call;
}

class ConnectionLoopback : public ::testing::Test {
protected:
    const Connection& bus() { return m_loopback.connection(); }
    // Starts a blocking call on another thread and returns the call as sent.
    std::future<Result<std::vector<Value>>> start_call(std::chrono::milliseconds limit, Message& sent) {
        // call_timeout blocks, and the test thread has to play the far end meanwhile, hence
        // another thread. The destructor of a future from std::async waits for the call to end, so
        // limit bounds that wait too.
        auto future = std::async(std::launch::async, [this, limit] {
            return bus().call_timeout("a.b", "/x", "a.b", "M", {Value::string("arg")}, limit);
        });
        // Reading the call here means it is already on the wire when the function returns, and
        // sent holds the serial a reply must quote.
        sent = m_loopback.next_sent();
        return future;
    }
    // What the connection answers to a call from the far end.
    Message answer(const Message& call) {
        m_loopback.deliver(call);
        return m_loopback.next_sent();
    }

    // Locals of a test body are destroyed before this member, so a handler that captures them by
    // reference must get no further message once the body ends.
    testing::Loopback m_loopback;
};

TEST_F(ConnectionLoopback, NumbersMessagesFromTwo) {
    // Loopback hands over a ready-made unique name and no Hello is written, yet the first serial
    // is still 2. emit_signal draws on the same counter and gets 3.
    ASSERT_EQ(bus().send(Message::signal("/s", "a.b", "M", {})), 2u);
    EXPECT_EQ(m_loopback.next_sent().serial, 2u);
    ASSERT_TRUE(bus().emit_signal("/s", "a.b", "M", {}).has_value());
    EXPECT_EQ(m_loopback.next_sent().serial, 3u);
    EXPECT_EQ(bus().unique_name(), ":1.99");
}

TEST_F(ConnectionLoopback, CallReturnsTheReplyBody) {
    Message sent;
    auto result = start_call(5s, sent);
    EXPECT_EQ(sent.body, std::vector<Value>{Value::string("arg")});
    EXPECT_EQ(sent.flags, 0);
    m_loopback.deliver(reply_to(sent, {Value(7)}));
    EXPECT_EQ(result.get(), std::vector<Value>{Value(7)});
}

TEST_F(ConnectionLoopback, ErrorRepliesBecomeRemoteErrors) {
    for (bool with_text : {true, false}) {
        Message sent;
        auto result = start_call(5s, sent);
        Message error = Message::error_reply(sent, "org.freedesktop.DBus.Error.ServiceUnknown", "no such name");
        // error_reply carries its text in the body, so clearing the body leaves a bare name, and
        // display() then drops the colon as well.
        if (!with_text) error.body.clear();
        m_loopback.deliver(error);
        auto outcome = result.get();
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().display(), with_text ? "org.freedesktop.DBus.Error.ServiceUnknown: no such name"
                                                       : "org.freedesktop.DBus.Error.ServiceUnknown");
    }
}

TEST_F(ConnectionLoopback, TimedOutCallsLeaveNothingBehind) {
    Message sent;
    auto result = start_call(50ms, sent);
    EXPECT_EQ(result.get().error(), Error::timed_out());
    m_loopback.deliver(reply_to(sent, {Value(1)}));
    // The late reply is dropped; the next call still gets its own reply.
    auto next = start_call(5s, sent);
    // start_call has overwritten sent, so this reply quotes the second call's serial. The late
    // reply is ahead of it in the stream: had it been paired with this call, the result would be
    // 1, not 2.
    m_loopback.deliver(reply_to(sent, {Value(2)}));
    EXPECT_EQ(next.get(), std::vector<Value>{Value(2)});
}

TEST_F(ConnectionLoopback, ClosingWakesWaitingCallersAndRefusesLaterSends) {
    Message sent;
    // The long limit keeps a timeout from being mistaken for the effect of the shutdown. The
    // caller must be woken by the closing itself.
    auto result = start_call(30s, sent);
    ::shutdown(m_loopback.far_end(), SHUT_RDWR);
    EXPECT_EQ(result.get().error(), Error::closed());
    EXPECT_TRUE(bus().is_closed());
    EXPECT_EQ(bus().send(Message::signal("/s", "a.b", "M", {})).error(), Error::closed());
    EXPECT_EQ(bus().call("a.b", "/x", "a.b", "M", {}).error(), Error::closed());
    EXPECT_EQ(bus().call_no_reply("a.b", "/x", "a.b", "M", {}).error(), Error::closed());
    EXPECT_FALSE(bus().name_has_owner("a.b"));
}

TEST_F(ConnectionLoopback, SkipsMessagesThatDoNotParse) {
    Message sent;
    auto result = start_call(5s, sent);
    // Accepted, this reply would end the call with 1, but byte 3 is the protocol version. The
    // lengths stay correct, so the reader still knows where the message ends and can go on with
    // the next.
    Bytes bad_version = *reply_to(sent, {Value(1)}).encode();
    bad_version[3] = 2;
    m_loopback.deliver_bytes(bad_version);
    Message stray = reply_to(sent, {});
    // The waiting call has serial 2, the first a new connection gives out, so this well-formed
    // reply matches nobody.
    stray.reply_serial = 12345;
    m_loopback.deliver(stray);
    m_loopback.deliver(reply_to(sent, {Value(3)}));
    EXPECT_EQ(result.get(), std::vector<Value>{Value(3)});
    EXPECT_FALSE(bus().is_closed());
}

TEST_F(ConnectionLoopback, FramingErrorsCloseTheConnection) {
    Message sent;
    auto result = start_call(30s, sent);
    // The first byte is neither 'l' nor 'B'. Without a byte order the lengths mean nothing, so the
    // start of the next message is unknown and skipping, as in the test above, is impossible.
    m_loopback.deliver_bytes({'X', 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(result.get().error(), Error::closed());
}

TEST_F(ConnectionLoopback, SignalsReachMatchingSubscriptionsInOrder) {
    // Handlers push into this on the reader thread without a lock. The test reads it after waiting
    // for a step and delivers nothing more until it has looked.
    std::vector<int> order;
    MatchRule rule;
    rule.interface("a.b").member("Changed");
    std::uint64_t first = bus().subscribe(rule, [&](const Connection&, const Message&) { order.push_back(1); });
    bus().subscribe(rule, [&](const Connection&, const Message&) { order.push_back(2); });
    MatchRule by_sender;
    // Message::signal sets no sender and the socket pair adds none, so this rule does not match
    // and 3 stays out of the order.
    by_sender.sender(":1.7");
    bus().subscribe(by_sender, [&](const Connection&, const Message&) { order.push_back(3); });
    // Marks how far delivery got; the promises order the threads.
    std::promise<void> steps[2];
    int step = 0;
    bus().subscribe(MatchRule{}.member("Step"), [&](const Connection&, const Message&) { steps[step++].set_value(); });

    Message changed = Message::signal("/s", "a.b", "Changed", {});
    m_loopback.deliver(changed);
    // Messages are handled as they arrive, so once Step is seen the handlers for the earlier
    // signal have run.
    m_loopback.deliver(Message::signal("/s", "a.b", "Step", {}));
    steps[0].get_future().wait();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    bus().unsubscribe(first);
    m_loopback.deliver(changed);
    m_loopback.deliver(Message::signal("/s", "a.b", "Step", {}));
    steps[1].get_future().wait();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
}

TEST_F(ConnectionLoopback, ExportsObjectsOnValidFreePaths) {
    auto handler = [](const IncomingCall&) -> MethodResult { return std::vector<Value>{}; };
    EXPECT_TRUE(bus().export_object("/", handler).has_value());
    EXPECT_TRUE(bus().export_object("/x", handler).has_value());
    EXPECT_EQ(bus().export_object("/x", handler).error(), Error::protocol("/x is already exported"));
    EXPECT_EQ(bus().export_object("x", handler).error(), Error::protocol("invalid object path x"));
    for (const char* path : {"/a/b/c", "/a/b/d", "/a/e", "/ab"}) ASSERT_TRUE(bus().export_object(path, handler));
    // Direct child names come back sorted and without repeats: /a/b/c and /a/b/d both count as b.
    // /ab is absent because a parent's prefix has to end at a slash.
    EXPECT_EQ(bus().children("/a"), (std::vector<std::string>{"b", "e"}));
    EXPECT_EQ(bus().children("/"), (std::vector<std::string>{"a", "ab", "x"}));
    bus().unexport_object("/x");
    EXPECT_TRUE(bus().export_object("/x", handler).has_value());
}

TEST_F(ConnectionLoopback, AnswersPingOnAnyPathAndMachineId) {
    Message pong = answer(incoming_call(40, "/any/path", "org.freedesktop.DBus.Peer", "Ping"));
    EXPECT_EQ(pong.type, MessageType::MethodReturn);
    EXPECT_EQ(pong.reply_serial, 40u);
    EXPECT_EQ(pong.destination, ":1.5");
    EXPECT_TRUE(pong.body.empty());

    Message id = answer(incoming_call(41, "/", "org.freedesktop.DBus.Peer", "GetMachineId"));
    std::ifstream file("/etc/machine-id");
    std::string expected;
    // Reading with >> leaves out the trailing newline. Where the file cannot be read, the
    // comparison is skipped.
    if (file >> expected) {
        EXPECT_EQ(id.body, std::vector<Value>{Value::string(expected)});
    }

    Message unknown = answer(incoming_call(42, "/", "org.freedesktop.DBus.Peer", "Pong"));
    EXPECT_EQ(unknown.error_name, "org.freedesktop.DBus.Error.UnknownMethod");
    EXPECT_EQ(unknown.body, std::vector<Value>{Value::string("no method org.freedesktop.DBus.Peer.Pong")});
}

TEST_F(ConnectionLoopback, IntrospectsParentPathsAndRefusesEmptyOnes) {
    // This handler refuses Introspect too, so the documents expected below must come from the
    // connection and not from the object.
    auto handler = [](const IncomingCall& call) -> MethodResult { return std::unexpected(unknown_method_error(call)); };
    ASSERT_TRUE(bus().export_object("/StatusNotifierItem", handler));
    ASSERT_TRUE(bus().export_object("/MenuBar", handler));
    std::vector<std::string> children = {"MenuBar", "StatusNotifierItem"};
    Message root = answer(incoming_call(50, "/", "org.freedesktop.DBus.Introspectable", "Introspect"));
    EXPECT_EQ(root.body, std::vector<Value>{Value::string(introspection_xml("", children))});
    // An object whose handler does not know Introspect still gets a document.
    Message object = answer(incoming_call(51, "/MenuBar", std::nullopt, "Introspect"));
    EXPECT_EQ(object.body, std::vector<Value>{Value::string(introspection_xml("", {}))});

    Message nothing = answer(incoming_call(52, "/nothing", std::nullopt, "Introspect"));
    EXPECT_EQ(nothing.error_name, "org.freedesktop.DBus.Error.UnknownObject");
    EXPECT_EQ(nothing.body, std::vector<Value>{Value::string("no object at /nothing")});
}

TEST_F(ConnectionLoopback, CallsExpectingNoReplyGetNone) {
    m_loopback.deliver(incoming_call(60, "/nothing", "a.b", "M", no_reply_expected));
    // The ping is a probe: answers are written in the order of the calls, so an answer to call 60
    // would be read here first and carry reply serial 60.
    Message next = answer(incoming_call(61, "/", "org.freedesktop.DBus.Peer", "Ping"));
    EXPECT_EQ(next.reply_serial, 61u);
}

TEST_F(ConnectionLoopback, UnsendableHandlerAnswersBecomeFailed) {
    ASSERT_TRUE(bus().export_object("/bad", [](const IncomingCall&) -> MethodResult {
        // An error name needs a dot, so this error cannot be encoded. The caller gets Failed with
        // the reason instead of waiting for a reply that was not sent.
        return std::unexpected(MethodError{"NoDots", "x"});
    }));
    ASSERT_TRUE(bus().export_object("/throws", [](const IncomingCall&) -> MethodResult {
        throw std::runtime_error("boom");
    }));
    Message bad = answer(incoming_call(70, "/bad", "a.b", "M"));
    EXPECT_EQ(bad.error_name, "org.freedesktop.DBus.Error.Failed");
    EXPECT_EQ(bad.body,
              std::vector<Value>{Value::string("reply could not be sent: D-Bus protocol error: invalid error name NoDots")});
    Message thrown = answer(incoming_call(71, "/throws", "a.b", "M"));
    EXPECT_EQ(thrown.error_name, "org.freedesktop.DBus.Error.Failed");
}

TEST_F(ConnectionLoopback, HandlersMayNotBlockButMaySendWithoutReply) {
    std::promise<Error> blocked;
    ASSERT_TRUE(bus().export_object("/h", [&](const IncomingCall& call) -> MethodResult {
        // A blocking call here could not finish, as its reply would have to be read by the very
        // thread that waits for it. It is refused before anything is written: the next message
        // read below is Later.
        blocked.set_value(call.connection.call("a.b", "/x", "a.b", "M", {}).error());
        EXPECT_TRUE(call.connection.call_no_reply("a.b", "/x", "a.b", "Later", {}).has_value());
        return std::vector<Value>{Value::string("done")};
    }));
    m_loopback.deliver(incoming_call(80, "/h", "a.b", "M"));
    EXPECT_EQ(blocked.get_future().get(), Error::reader_thread());
    // Later comes ahead of the answer because the handler's result is sent after the handler
    // returns.
    Message later = m_loopback.next_sent();
    EXPECT_EQ(later.member, "Later");
    EXPECT_EQ(later.flags, no_reply_expected);
    EXPECT_EQ(m_loopback.next_sent().body, std::vector<Value>{Value::string("done")});
}

TEST_F(ConnectionLoopback, ReadsOnANamedThread) {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.push_back(name);
    }
    // Linux keeps 15 bytes of "kuv-platform-linux".
    EXPECT_NE(std::find(names.begin(), names.end(), "kuv-platform-li"), names.end());
}

TEST_F(ConnectionLoopback, DroppingTheLastHandleShutsTheSocket) {
    m_loopback.drop_connection();
    char byte;
    // A read of 0 is the end of the stream. Loopback gave the connection three descriptors for one
    // socket, so one left open without a shutdown would make this read block.
    EXPECT_EQ(::read(m_loopback.far_end(), &byte, 1), 0);
}

} // namespace
} // namespace kuv::dbus
