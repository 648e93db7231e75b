/*
 * Opens a connection: finds the bus address, connects, authenticates, says Hello and hands the
 * socket to start_connection. The steps must run in that order, as the text lines of the
 * authentication and the binary messages share one stream and BEGIN separates them. A guard owns
 * the descriptors until every step that can fail here has passed.
 */
#include <kuv/platform-linux/address.hpp>
#include <kuv/platform-linux/auth.hpp>

#include "connection_private.hpp"
#include "socket_io.hpp"

#include <kuv/base/env.hpp>
#include <kuv/base/utf8.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace kuv::dbus {

namespace {

constexpr int auth_timeout_seconds = 10;
constexpr std::size_t max_auth_line = 1024;

Result<void> write_text(int fd, std::string_view text) {
    return detail::write_all(fd, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool is_ok_line(std::string_view line) { return line == "OK" || line.starts_with("OK "); }
bool is_data_line(std::string_view line) { return line == "DATA" || line.starts_with("DATA "); }

// The limit applies to each single read, not to the exchange as a whole; zero seconds means reads
// wait without limit again.
Result<void> set_receive_timeout(int fd, int seconds) {
    timeval limit{seconds, 0};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)) < 0)
        return std::unexpected(Error::socket_from_errno());
    return {};
}

// The owner of /proc/self stands for the user id; when it cannot be read, authentication goes on
// without naming an id.
std::optional<unsigned> process_owner() {
    struct stat info {};
    if (::stat("/proc/self", &info) != 0) return std::nullopt;
    return info.st_uid;
}

// Closes every descriptor it holds unless released.
class FdGuard {
public:
    FdGuard() = default;
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    ~FdGuard() {
        for (int fd : m_fds) ::close(fd);
    }
    int add(int fd) {
        m_fds.push_back(fd);
        return fd;
    }
    void release() { m_fds.clear(); }

private:
    std::vector<int> m_fds;
};

Result<int> duplicate(int fd, FdGuard& guard) {
    // The copy gets a number of 3 or higher, which keeps it off the standard streams even if one
    // of them is closed.
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return std::unexpected(Error::socket_from_errno());
    return guard.add(copy);
}

// Takes ownership of the socket at once: each early return below lets the guard close it together
// with the duplicates made so far.
Result<Connection> open_on(int socket) {
    FdGuard guard;
    guard.add(socket);
    if (auto ok = set_receive_timeout(socket, auth_timeout_seconds); !ok) return std::unexpected(ok.error());
    if (auto ok = authenticate(socket, process_owner()); !ok) return std::unexpected(ok.error());
    auto reader = duplicate(socket, guard);
    if (!reader) return std::unexpected(reader.error());
    auto shutdown_handle = duplicate(socket, guard);
    if (!shutdown_handle) return std::unexpected(shutdown_handle.error());
    auto hello_reader = duplicate(socket, guard);
    if (!hello_reader) return std::unexpected(hello_reader.error());
    auto name = Connection::hello(socket, *hello_reader);
    if (!name) return std::unexpected(name.error());
    // The timeout belongs to the socket, not to a descriptor, so the reader's duplicate shares it.
    // Left in place, it would make reads fail on a bus that is merely quiet.
    if (auto ok = set_receive_timeout(socket, 0); !ok) return std::unexpected(ok.error());
    // Released before the close below, or the guard would close hello_reader a second time.
    guard.release();
    ::close(*hello_reader);
    return start_connection(std::move(*name), socket, *reader, *shutdown_handle);
}

} // namespace

// Reads one byte at a time so that nothing after the line end is consumed; a larger read could
// swallow bytes that belong to the next reader of the socket.
Result<std::string> read_auth_line(int fd) {
    std::string line;
    while (true) {
        char byte;
        ssize_t got = ::read(fd, &byte, 1);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::socket_from_errno());
        }
        if (got == 0) return std::unexpected(Error::closed());
        line.push_back(byte);
        if (line.size() >= 2 && line.ends_with("\r\n")) {
            line.resize(line.size() - 2);
            if (!utf8::is_valid(line)) return std::unexpected(Error::auth("reply is not text"));
            return line;
        }
        // Bounds the memory a peer can make this use when it never sends CR LF.
        if (line.size() > max_auth_line) return std::unexpected(Error::auth("overlong reply line"));
    }
}

// The id travels as the hex codes of its decimal digits: 1000 becomes 31303030.
std::string auth_external_line(std::optional<unsigned> uid) {
    if (!uid) return "AUTH EXTERNAL\r\n";
    std::string hex;
    for (char digit : std::to_string(*uid)) hex += fmt::format("{:02x}", static_cast<unsigned>(digit));
    return fmt::format("AUTH EXTERNAL {}\r\n", hex);
}

Result<void> authenticate(int fd, std::optional<unsigned> uid) {
    // The protocol starts with a single zero byte. The explicit length is needed, since a view
    // built from the literal alone would be empty.
    if (auto ok = write_text(fd, std::string_view("\0", 1)); !ok) return ok;
    if (auto ok = write_text(fd, auth_external_line(uid)); !ok) return ok;
    auto reply = read_auth_line(fd);
    if (!reply) return std::unexpected(reply.error());
    // The server may ask for more data before it decides; an empty DATA line answers that there is
    // none, and its next line is the verdict.
    if (is_data_line(*reply)) {
        if (auto ok = write_text(fd, "DATA\r\n"); !ok) return ok;
        reply = read_auth_line(fd);
        if (!reply) return std::unexpected(reply.error());
    }
    if (!is_ok_line(*reply)) {
        (void)write_text(fd, "CANCEL\r\n");
        return std::unexpected(Error::auth(*reply));
    }
    return write_text(fd, "BEGIN\r\n");
}

// Runs before the reader thread exists, so it reads the replies itself. It returns the unique name
// the bus assigned to this connection.
Result<std::string> Connection::hello(int writer, int reader) {
    Message call = Message::method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "Hello", {});
    call.serial = 1;
    auto bytes = call.encode();
    if (!bytes) return std::unexpected(bytes.error());
    if (auto ok = detail::write_all(writer, *bytes); !ok) return std::unexpected(ok.error());
    while (true) {
        auto framed = read_message(reader);
        if (!framed) return std::unexpected(framed.error());
        auto reply = Message::parse(*framed);
        if (!reply) return std::unexpected(reply.error());
        // Other messages may arrive before the answer; those, including ones with no reply serial,
        // are dropped here.
        if (reply->reply_serial != 1u) continue;
        if (reply->type == MessageType::Error) return std::unexpected(Error::remote(reply->error_name.value_or(""), ""));
        const auto* name = reply->body.empty() ? nullptr : reply->body[0].get_if<Value::String>();
        if (!name) return std::unexpected(Error::protocol("Hello returned no name"));
        return name->text;
    }
}

Result<Connection> Connection::connect(std::string_view address) {
    auto socket = parse_address(address);
    if (!socket) return std::unexpected(socket.error());
    return open_on(*socket);
}

// An address set in the environment wins, and a failure to connect to it is final: the runtime
// directory is tried only when the address is unset or empty.
Result<Connection> Connection::session() {
    if (auto address = env::get("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) {
        if (!utf8::is_valid(*address)) return std::unexpected(Error::no_session_bus("DBUS_SESSION_BUS_ADDRESS is not UTF-8"));
        return connect(*address);
    }
    if (auto runtime = env::get("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        std::string path = (std::filesystem::path(*runtime) / "bus").string();
        if (!utf8::is_valid(path)) return std::unexpected(Error::no_session_bus("XDG_RUNTIME_DIR is not UTF-8"));
        // Escaped because parse_address splits at separators and unescapes the value again.
        return connect("unix:path=" + escape_address_value(path));
    }
    return std::unexpected(Error::no_session_bus("neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"));
}

} // namespace kuv::dbus
