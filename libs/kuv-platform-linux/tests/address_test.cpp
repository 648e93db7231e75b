/*
 * Tests how D-Bus addresses are parsed, escaped and turned into connected sockets. Listener
 * provides real Unix sockets, and expect_connects passes an address to parse_address and then
 * checks that the listener was reached. The other tests compare looked-up values, escaped text and
 * errors directly.
 */
#include <kuv/platform-linux/address.hpp>

#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kuv::dbus {
namespace {

// A listening Unix socket at a path or an abstract name; closed at the end.
class Listener {
public:
    // The path must be shorter than sun_path; the zeroed structure supplies its terminator.
    static Listener at_path(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        return Listener(address, sizeof(address));
    }
    static Listener abstract(const std::string& name) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A zero first byte marks an abstract name, so the name is copied in after it.
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        // The length has to be exact, because trailing zero bytes would count as part of an
        // abstract name.
        return Listener(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
    }
    // The source is left with -1, so only one destructor closes the socket.
    Listener(Listener&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ~Listener() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // True when a connection is waiting to be accepted.
    bool has_client() {
        // The listening socket is non-blocking, so this returns at once with an error when nobody
        // is waiting.
        int client = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK);
        if (client < 0) return false;
        ::close(client);
        return true;
    }

private:
    Listener(const sockaddr_un& address, socklen_t length) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length), 0) << std::strerror(errno);
        EXPECT_EQ(::listen(m_fd, 4), 0);
    }
    int m_fd;
};

void expect_connects(std::string_view address, Listener& listener) {
    auto fd = parse_address(address);
    ASSERT_TRUE(fd.has_value()) << fd.error().display();
    ::close(*fd);
    // A Unix connection waits in the listen queue even after its client end is closed, so it can
    // still be accepted here.
    EXPECT_TRUE(listener.has_client());
}

TEST(Address, LooksUpAndUnescapesKeys) {
    EXPECT_EQ(address_value("path=/run/x%20y,guid=1", "path"), "/run/x y");
    // %41 and %4a decode to A and J, while the malformed %zz and the cut-off %4 stay as written.
    EXPECT_EQ(address_value("a=1,path=%41%4a%zz%4", "path"), "AJ%zz%4");
    EXPECT_EQ(address_value("novalue,path=p", "path"), "p");
    EXPECT_EQ(address_value("path=first,path=second", "path"), "first");
    EXPECT_FALSE(address_value("tmpdir=/var", "path").has_value());
    // Decoding gives raw bytes and does not require valid UTF-8.
    EXPECT_EQ(address_value("path=%ff", "path"), "\xff");
}

TEST(Address, EscapesEveryByteOutsideTheSafeSet) {
    EXPECT_EQ(escape_address_value("/run/user/1000/bus"), "/run/user/1000/bus");
    // Escaping works byte by byte: ü is two bytes in UTF-8 and becomes %c3%bc.
    EXPECT_EQ(escape_address_value("a b=c,ü"), "a%20b%3dc%2c%c3%bc");
    EXPECT_EQ(escape_address_value("-_/.\\*"), "-_/.\\*");
}

TEST(Address, ConnectsToTheFirstUsableUnixTransport) {
    testing::TempDir dir;
    std::string path = (dir.path() / "x y").string();
    Listener listener = Listener::at_path(path);
    // The tcp entry is passed over, and the space in the path makes the escaping matter.
    expect_connects("tcp:host=localhost,port=1;unix:path=" + escape_address_value(path), listener);
    // A unix entry that fails to connect must not end the search.
    expect_connects("unix:path=" + (dir.path() / "missing").string() + ";unix:path=" + escape_address_value(path),
                    listener);
}

TEST(Address, ConnectsToAbstractSockets) {
    // Abstract names have no directory to keep them apart, so the process id separates runs at the
    // same time.
    std::string name = "kuv-test-" + std::to_string(::getpid());
    Listener listener = Listener::abstract(name);
    expect_connects("unix:abstract=" + name, listener);

    // sun_path holds 108 bytes and the leading zero takes one, so 107 is the longest name and 108
    // is refused.
    auto too_long = parse_address("unix:abstract=" + std::string(108, 'a'));
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error().display(), "D-Bus socket error: abstract socket name must be shorter than SUN_LEN");
}

TEST(Address, ReportsWhyNothingConnected) {
    // The unix entry has neither a path nor an abstract key, so it does not count as usable. The
    // error quotes the whole address.
    auto no_unix = parse_address("unix:tmpdir=/var;tcp:host=x;;nocolon");
    ASSERT_FALSE(no_unix.has_value());
    EXPECT_EQ(no_unix.error(), Error::no_session_bus("no unix transport in unix:tmpdir=/var;tcp:host=x;;nocolon"));

    testing::TempDir dir;
    // Once a usable unix entry was tried, the error is that of the failed connect, with its system
    // code.
    auto refused = parse_address("unix:path=" + (dir.path() / "none").string());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), Error::Kind::Socket);
    EXPECT_EQ(refused.error().os_code(), ENOENT);
}

} // namespace
} // namespace kuv::dbus
