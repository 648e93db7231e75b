// A connection whose far end is a plain socket held by the test, for
// checking what the connection writes and feeding it what a bus would send.
#pragma once

#include "connection_private.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kuv::dbus::testing {

class Loopback {
public:
    Loopback() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        m_far = fds[1];
        auto started = start_connection(":1.99", fds[0], ::fcntl(fds[0], F_DUPFD_CLOEXEC, 3),
                                        ::fcntl(fds[0], F_DUPFD_CLOEXEC, 3));
        if (!started) throw std::runtime_error(started.error().display());
        m_connection.emplace(std::move(*started));
    }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;
    ~Loopback() {
        m_connection.reset();
        ::close(m_far);
    }

    const Connection& connection() const { return *m_connection; }
    void drop_connection() { m_connection.reset(); }
    int far_end() const { return m_far; }

    // The next message the connection wrote.
    Message next_sent() {
        auto bytes = read_message(m_far);
        EXPECT_TRUE(bytes.has_value());
        if (!bytes) return {};
        auto message = Message::parse(*bytes);
        EXPECT_TRUE(message.has_value()) << message.error().display();
        return message ? *message : Message{};
    }
    // Writes a message to the connection as the bus would.
    void deliver(const Message& message) { deliver_bytes(*message.encode()); }
    void deliver_bytes(const Bytes& bytes) { ASSERT_EQ(::write(m_far, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

private:
    int m_far = -1;
    std::optional<Connection> m_connection;
};

} // namespace kuv::dbus::testing
