// Test helpers for servers on the loopback interface.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace kuv::testing {

inline sockaddr_in loopback_address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds the socket to a loopback port the kernel picks; that port, or 0.
inline int bind_to_any_loopback_port(int socket) {
    auto address = loopback_address(0);
    socklen_t length = sizeof address;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// A loopback port that was free a moment ago; 0 when none could be had.
inline int free_loopback_port() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return 0;
    const int port = bind_to_any_loopback_port(socket);
    ::close(socket);
    return port;
}

// A loopback port held back from every other process while this lives. A
// port that was merely free a moment ago can be handed to another test's
// program, or to any outgoing connection, before ours binds it; two programs
// with one port let each driver reach the other's window. The socket stays
// bound without listening: the kernel then picks the port for no other bind
// to port 0 and no outgoing connection, while a server that binds it with
// SO_REUSEADDR (as the automation server does) still can. Nothing listens
// on a reserved port until such a server does, so it also serves as an
// address where a connection is refused. Port 0 when none could be had.
class ReservedLoopbackPort {
public:
    ReservedLoopbackPort() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const int on = 1;
        if (m_socket >= 0 && ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0)
            m_port = bind_to_any_loopback_port(m_socket);
    }
    ~ReservedLoopbackPort() {
        if (m_socket >= 0) ::close(m_socket);
    }
    ReservedLoopbackPort(const ReservedLoopbackPort&) = delete;
    ReservedLoopbackPort& operator=(const ReservedLoopbackPort&) = delete;

    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

inline bool accepts_connections(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    const auto address = loopback_address(port);
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

}  // namespace kuv::testing
