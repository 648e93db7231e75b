/*
 * Builds errors from errno and turns each kind of error into a readable line.
 */
#include <kuv/platform-linux/error.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace kuv::dbus {

Error Error::socket_from_errno() {
    // Copied first, since strerror may itself change errno.
    int code = errno;
    return socket(code, std::strerror(code));
}

std::string Error::display() const {
    switch (m_kind) {
    case Kind::Unsupported: return "D-Bus is not available on this platform";
    case Kind::NoSessionBus: return fmt::format("no session bus: {}", m_text);
    case Kind::Socket: return fmt::format("D-Bus socket error: {}", m_text);
    case Kind::Auth: return fmt::format("D-Bus authentication failed: {}", m_text);
    case Kind::Protocol: return fmt::format("D-Bus protocol error: {}", m_text);
    case Kind::Closed: return "D-Bus connection closed";
    case Kind::TimedOut: return "D-Bus call timed out";
    case Kind::ReaderThread: return "blocking D-Bus call made from the connection's reader thread";
    // The remote side may send no text, and then the error name has to do alone.
    case Kind::Remote: return m_text.empty() ? m_name : fmt::format("{}: {}", m_name, m_text);
    }
    // Reached only if the kind holds none of the listed values.
    return {};
}

} // namespace kuv::dbus
