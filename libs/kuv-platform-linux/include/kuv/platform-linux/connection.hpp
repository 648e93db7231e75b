// A shared handle on one authenticated bus connection.
//
// Opening authenticates with SASL EXTERNAL and says Hello; a reader thread
// named "kuv-platform-linux" then delivers replies to blocking callers,
// signals to subscriptions and method calls to exported objects. Handlers
// and callbacks run on that thread: they may send and call without reply,
// but a blocking call from them fails with Error::Kind::ReaderThread.
//
//   auto bus = dbus::Connection::session();
//   if (bus) auto reply = bus->call("org.freedesktop.DBus", "/org/freedesktop/DBus",
//                                   "org.freedesktop.DBus", "ListNames", {});
//
// A handler or callback that throws does not end the reader thread: a method
// call is answered with "org.freedesktop.DBus.Error.Failed" "handler failed",
// a signal callback's exception is dropped.
#pragma once

#include <kuv/platform-linux/error.hpp>
#include <kuv/platform-linux/message.hpp>
#include <kuv/platform-linux/value.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::dbus {

class Connection;

// A local filter on incoming signals: every present text must equal the
// message's field exactly.
struct MatchRule {
    std::optional<std::string> sender_name;
    std::optional<std::string> path;
    std::optional<std::string> interface_name;
    std::optional<std::string> member_name;

    MatchRule& sender(std::string text) {
        sender_name = std::move(text);
        return *this;
    }
    MatchRule& interface(std::string text) {
        interface_name = std::move(text);
        return *this;
    }
    MatchRule& member(std::string text) {
        member_name = std::move(text);
        return *this;
    }
    bool matches(const Message& signal) const;
};

// The error an exported object answers with: a D-Bus error name and a text.
struct MethodError {
    std::string name;
    std::string message;
    bool operator==(const MethodError&) const = default;
};

struct IncomingCall;

using MethodResult = std::expected<std::vector<Value>, MethodError>;
using ObjectHandler = std::function<MethodResult(const IncomingCall&)>;
using SignalCallback = std::function<void(const Connection&, const Message&)>;

class Connection {
public:
    // The session bus from DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus.
    static Result<Connection> session();
    static Result<Connection> connect(std::string_view address);
    // Sends Hello with serial 1 and waits for the unique name, skipping
    // anything else that arrives first.
    static Result<std::string> hello(int writer, int reader);

    const std::string& unique_name() const;

    // Numbers, encodes and writes the message; returns its serial.
    Result<std::uint32_t> send(Message message) const;

    static constexpr std::chrono::milliseconds default_timeout{2000};

    // Blocking method call; the reply body, or the error the peer answered.
    Result<std::vector<Value>> call_timeout(std::string destination, std::string path, std::string interface,
                                            std::string member, std::vector<Value> arguments,
                                            std::chrono::milliseconds limit) const;
    Result<std::vector<Value>> call(std::string destination, std::string path, std::string interface,
                                    std::string member, std::vector<Value> arguments) const;
    // Sends a call flagged "no reply expected" and returns once it is written.
    Result<void> call_no_reply(std::string destination, std::string path, std::string interface,
                               std::string member, std::vector<Value> arguments) const;
    Result<void> emit_signal(std::string path, std::string interface, std::string member,
                             std::vector<Value> arguments) const;

    // Methods of the bus itself.
    Result<std::uint32_t> request_name(std::string name, std::uint32_t flags) const;
    Result<void> release_name(std::string name) const;
    Result<void> add_match(std::string rule) const;
    Result<void> remove_match(std::string rule) const;
    // False for every failure and every answer but a single true.
    bool name_has_owner(std::string name) const;

    // Local subscriptions; the bus is not told (see add_match).
    std::uint64_t subscribe(MatchRule rule, SignalCallback callback) const;
    void unsubscribe(std::uint64_t id) const;

    // `export` is a C++ keyword, hence the longer names.
    Result<void> export_object(const std::string& path, ObjectHandler handler) const;
    void unexport_object(const std::string& path) const;
    // Sorted names of the next path elements below `path` among exported paths.
    std::vector<std::string> children(std::string_view path) const;

    bool is_closed() const;
    // Sets the closed flag and wakes every waiting caller with Closed.
    void mark_closed() const;

    bool operator==(const Connection& other) const { return m_shared == other.m_shared; }

    struct Shared;

private:
    explicit Connection(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    friend struct ConnectionAccess;

    std::shared_ptr<Shared> m_shared;
};

// What an exported object's handler receives.
struct IncomingCall {
    std::string path;
    std::string member;
    std::vector<Value> body;
    std::optional<std::string> interface;
    std::optional<std::string> sender;
    Connection connection;
};

} // namespace kuv::dbus
