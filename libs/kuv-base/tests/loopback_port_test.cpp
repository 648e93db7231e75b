/*
 * Checks that a reserved loopback port refuses connections and ordinary binds, yet can be taken by
 * a server that reuses the address, and that the kernel gives the same port to no second
 * reservation. The sockets are real, so the results rest on the kernel's own rules.
 */
#include <kuv/testing/loopback_port.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <set>
#include <vector>

namespace {

// A socket bound to the port as a program would; -1 with errno set when the
// port is taken.
int bind_to(int port, bool reuse_address) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // The option counts only if it is set before bind.
    if (reuse_address) ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const auto address = kuv::testing::loopback_address(port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved because close may overwrite errno, which the caller compares.
        const int error = errno;
        ::close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

TEST(ReservedLoopbackPort, RefusesConnectionsAndOtherBindsUntilAServerReusingTheAddressListens) {
    const kuv::testing::ReservedLoopbackPort reserved;
    ASSERT_NE(reserved.port(), 0);
    EXPECT_FALSE(kuv::testing::accepts_connections(reserved.port()));

    EXPECT_EQ(bind_to(reserved.port(), false), -1);
    EXPECT_EQ(errno, EADDRINUSE);

    // Works because both sockets set SO_REUSEADDR and the reserving one does not listen.
    const int server = bind_to(reserved.port(), true);
    ASSERT_GE(server, 0) << "a server reusing the address could not bind the reserved port";
    ASSERT_EQ(::listen(server, 1), 0);
    EXPECT_TRUE(kuv::testing::accepts_connections(reserved.port()));
    ::close(server);
}

TEST(ReservedLoopbackPort, TheKernelPicksItForNoOtherReservation) {
    // The reservations are kept until the end, since a released port could rightly be given again.
    // They sit behind pointers because the class cannot be copied or moved.
    std::vector<std::unique_ptr<kuv::testing::ReservedLoopbackPort>> held;
    std::set<int> ports;
    for (int i = 0; i < 64; ++i) {
        held.push_back(std::make_unique<kuv::testing::ReservedLoopbackPort>());
        ASSERT_NE(held.back()->port(), 0);
        EXPECT_TRUE(ports.insert(held.back()->port()).second) << "port " << held.back()->port() << " given twice";
    }
}

}  // namespace
