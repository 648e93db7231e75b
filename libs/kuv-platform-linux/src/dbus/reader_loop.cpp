/*
 * Reads messages from the connection's socket on a dedicated thread and routes each by type.
 * Replies go to the waiting sender with the matching serial, signals to subscribers whose rule
 * matches, and method calls to the built-in Peer answers or an exported object. Handlers and
 * callbacks run on this thread, so a slow one delays all later messages. Shared tables are read
 * under state_lock, which is released before any handler, callback or reply delivery runs.
 */
#include "connection_private.hpp"

#include <kuv/platform-linux/object.hpp>

#include <kuv/base/utf8.hpp>

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kuv::dbus {

namespace {

constexpr std::string_view peer_interface = "org.freedesktop.DBus.Peer";

std::optional<std::string> read_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return text.str();
}

// Tries the second path only when the first cannot be read. A file that is blank or not valid
// UTF-8 produces the Failed error without a further attempt.
MethodResult machine_id() {
    auto text = read_file("/etc/machine-id");
    if (!text) text = read_file("/var/lib/dbus/machine-id");
    std::string id = text && utf8::is_valid(*text) ? std::string(utf8::trim(*text)) : std::string();
    if (id.empty()) return std::unexpected(MethodError{"org.freedesktop.DBus.Error.Failed", "no machine id"});
    return std::vector<Value>{Value::string(std::move(id))};
}

MethodResult answer_peer(const std::string& member) {
    if (member == "Ping") return std::vector<Value>{};
    if (member == "GetMachineId") return machine_id();
    return std::unexpected(MethodError{"org.freedesktop.DBus.Error.UnknownMethod",
                                       fmt::format("no method {}.{}", peer_interface, member)});
}

// Describes a node through its children alone, for paths that have no interface text of their own.
MethodResult introspect_children(const Connection& connection, const std::string& path) {
    return std::vector<Value>{Value::string(introspection_xml("", connection.children(path)))};
}

// A throwing handler answers Failed rather than ending the reader thread.
MethodResult run_handler(const ObjectHandler& handler, const IncomingCall& call) {
    try {
        return handler(call);
    } catch (const std::exception&) {
        return std::unexpected(MethodError{"org.freedesktop.DBus.Error.Failed", "handler failed"});
    }
}

// Looks up the handler by exact path and lets it answer first, even for Introspect. The generated
// description is used when the handler does not know that method, or when nothing is exported here
// but child paths exist.
MethodResult answer_object(const Connection& connection, const Message& call) {
    std::string path = call.path.value_or("");
    std::string member = call.member.value_or("");
    bool introspection = member == "Introspect" &&
                         (!call.interface || call.interface == "org.freedesktop.DBus.Introspectable");
    // Sharing ownership keeps the handler alive after the lock is released, even if the object is
    // removed from the table during the call.
    std::shared_ptr<ObjectHandler> handler;
    {
        auto& shared = ConnectionAccess::shared(connection);
        std::lock_guard lock(shared->state_lock);
        if (auto found = shared->exported.find(path); found != shared->exported.end()) handler = found->second;
    }
    if (handler) {
        IncomingCall incoming{path, member, call.body, call.interface, call.sender, connection};
        MethodResult result = run_handler(*handler, incoming);
        // Only UnknownMethod triggers the fallback; any other error from the handler is passed on
        // unchanged.
        if (!result && result.error().name == "org.freedesktop.DBus.Error.UnknownMethod" && introspection)
            return introspect_children(connection, path);
        return result;
    }
    if (introspection && !connection.children(path).empty()) return introspect_children(connection, path);
    return std::unexpected(MethodError{"org.freedesktop.DBus.Error.UnknownObject", fmt::format("no object at {}", path)});
}

// Replies without a serial, or with one nobody waits for, are dropped.
void deliver_reply(const Connection& connection, Message reply) {
    if (!reply.reply_serial) return;
    auto& shared = ConnectionAccess::shared(connection);
    std::optional<ReplySender> sender;
    {
        std::lock_guard lock(shared->state_lock);
        auto found = shared->pending.find(*reply.reply_serial);
        if (found == shared->pending.end()) return;
        // Taking the sender out and erasing the entry under one lock means a second reply with the
        // same serial finds nothing.
        sender.emplace(std::move(found->second));
        shared->pending.erase(found);
    }
    std::move(*sender).send(std::move(reply));
}

void deliver_signal(const Connection& connection, const Message& signal) {
    auto& shared = ConnectionAccess::shared(connection);
    // Collecting shared pointers first allows callbacks to run unlocked and keeps them alive if a
    // subscription is removed meanwhile. One removed after this point may still be called for this
    // signal.
    std::vector<std::shared_ptr<SignalCallback>> callbacks;
    {
        std::lock_guard lock(shared->state_lock);
        for (const Subscription& subscription : shared->subscriptions)
            if (subscription.rule.matches(signal)) callbacks.push_back(subscription.callback);
    }
    for (const auto& callback : callbacks) {
        try {
            (*callback)(connection, signal);
        } catch (const std::exception&) {
            // A failing subscriber must not end the delivery of later messages.
        }
    }
}

void dispatch(const Connection& connection, Message message) {
    switch (message.type) {
    case MessageType::MethodReturn:
    case MessageType::Error: deliver_reply(connection, std::move(message)); break;
    case MessageType::Signal: deliver_signal(connection, message); break;
    case MessageType::MethodCall:
        if (auto answer = answer_method_call(connection, message)) (void)connection.send(std::move(*answer));
        break;
    }
}

} // namespace

// Always runs the handler, since the call may have effects even when the caller wants no reply.
// Peer is handled for any path, but only if the interface is named; Ping without an interface goes
// to the object lookup.
std::optional<Message> answer_method_call(const Connection& connection, const Message& call) {
    MethodResult result = call.interface == peer_interface ? answer_peer(call.member.value_or(""))
                                                            : answer_object(connection, call);
    if (call.flags & no_reply_expected) return std::nullopt;
    Message answer = result ? Message::method_return(call, std::move(*result))
                            : Message::error_reply(call, result.error().name, result.error().message);
    // A trial encoding whose bytes are discarded. If a handler returns, say, an invalid error
    // name, the caller gets a Failed error instead of waiting for a reply that cannot be sent.
    if (auto encoded = answer.encode(); !encoded)
        answer = Message::error_reply(call, "org.freedesktop.DBus.Error.Failed",
                                      fmt::format("reply could not be sent: {}", encoded.error().display()));
    return answer;
}

// Owns the reader descriptor and closes it on leaving the loop. Holding only a weak reference
// while blocked in a read lets the connection's state be destroyed; the loop notices once that
// read returns.
void reader_loop(int reader, std::weak_ptr<Connection::Shared> weak) {
    if (auto shared = weak.lock()) shared->reader_thread.store(std::this_thread::get_id());
    while (true) {
        auto bytes = read_message(reader);
        auto shared = weak.lock();
        if (!shared) break;
        // Holds the state alive for this one message and releases it at the end of the iteration.
        Connection connection = ConnectionAccess::wrap(std::move(shared));
        if (!bytes) {
            connection.mark_closed();
            break;
        }
        // A message that fails to parse is skipped and reading goes on.
        if (auto message = Message::parse(*bytes)) dispatch(connection, std::move(*message));
    }
    ::close(reader);
}

} // namespace kuv::dbus
