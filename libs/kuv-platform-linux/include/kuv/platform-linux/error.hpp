// The error of every D-Bus operation: a closed set of kinds, each with the
// text it displays. The D-Bus layer returns these as values and never logs.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace kuv::dbus {

class Error {
public:
    enum class Kind : std::uint8_t {
        Unsupported,  // no D-Bus on this platform
        NoSessionBus, // no address to connect to
        Socket,       // the operating system refused an I/O step
        Auth,         // the bus refused the SASL exchange
        Protocol,     // bytes or values break the wire format
        Closed,       // the connection is gone
        TimedOut,     // no reply within the time limit
        ReaderThread, // a blocking call from the thread that reads replies
        Remote,       // the peer answered with an error message
    };

    static Error unsupported() { return Error(Kind::Unsupported); }
    static Error no_session_bus(std::string text) { return Error(Kind::NoSessionBus, std::move(text)); }
    static Error socket(int code, std::string text) { return Error(Kind::Socket, std::move(text), {}, code); }
    // The current errno with its system message.
    static Error socket_from_errno();
    static Error auth(std::string text) { return Error(Kind::Auth, std::move(text)); }
    static Error protocol(std::string text) { return Error(Kind::Protocol, std::move(text)); }
    static Error closed() { return Error(Kind::Closed); }
    static Error timed_out() { return Error(Kind::TimedOut); }
    static Error reader_thread() { return Error(Kind::ReaderThread); }
    static Error remote(std::string name, std::string text) { return Error(Kind::Remote, std::move(text), std::move(name)); }

    Kind kind() const { return m_kind; }
    // The carried text: the message of NoSessionBus, Auth, Protocol and
    // Remote, the system message of Socket.
    const std::string& text() const { return m_text; }
    // The D-Bus error name of a Remote error.
    const std::string& name() const { return m_name; }
    // The errno of a Socket error.
    int os_code() const { return m_os_code; }

    std::string display() const;

    bool operator==(const Error&) const = default;

private:
    explicit Error(Kind kind, std::string text = {}, std::string name = {}, int os_code = 0)
        : m_kind(kind), m_text(std::move(text)), m_name(std::move(name)), m_os_code(os_code) {}

    Kind m_kind;
    std::string m_text;
    std::string m_name;
    int m_os_code = 0;
};

template <class T>
using Result = std::expected<T, Error>;

// The outcome of `result` without its value (GCC 12 lacks expected::transform).
template <class T>
Result<void> drop_value(const Result<T>& result) {
    if (!result) return std::unexpected(result.error());
    return {};
}

} // namespace kuv::dbus
