/*
 * Turns a D-Bus address string into a connected Unix stream socket, and escapes or unescapes the
 * values such strings carry. parse_address splits the address at semicolons, address_value picks
 * one key out of an entry's comma-separated pairs, and the connect helpers fill in the socket
 * address. A returned descriptor belongs to the caller; a failed attempt closes its own.
 */
#include <kuv/platform-linux/address.hpp>

#include <fmt/format.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kuv::dbus {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A percent sign counts as an escape only when two hex digits follow: %2f gives 2 * 16 + 15 = 47,
// a slash. A malformed or cut-off escape is copied as it stands.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

Result<int> connect_unix(const sockaddr_un& address, socklen_t length) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(Error::socket_from_errno());
    int rc;
    do rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        // Taken before close, which may overwrite errno.
        Error error = Error::socket_from_errno();
        ::close(fd);
        return std::unexpected(error);
    }
    return fd;
}

Result<int> connect_path(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At least one byte must stay free, since the zeroed structure supplies the NUL that ends the
    // path.
    if (path.size() >= sizeof(address.sun_path)) return std::unexpected(Error::socket(ENAMETOOLONG, std::strerror(ENAMETOOLONG)));
    std::memcpy(address.sun_path, path.data(), path.size());
    return connect_unix(address, sizeof(address));
}

Result<int> connect_abstract(const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof(address.sun_path))
        return std::unexpected(Error::socket(EINVAL, "abstract socket name must be shorter than SUN_LEN"));
    // The name starts at the second byte, because a leading NUL marks an abstract socket.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // Every byte within the length belongs to an abstract name, so the unused zeros must not be
    // counted: a five-byte name gives the offset of sun_path plus 1 plus 5.
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return connect_unix(address, length);
}

} // namespace

std::optional<std::string> address_value(std::string_view pairs, std::string_view key) {
    std::size_t start = 0;
    while (start <= pairs.size()) {
        std::size_t end = pairs.find(',', start);
        std::string_view piece = pairs.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t equals = piece.find('=');
        if (equals != std::string_view::npos && piece.substr(0, equals) == key) return unescape(piece.substr(equals + 1));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

// Bytes outside the plain set become %xx, a space for example %20, which keeps a comma or
// semicolon in a value from being read as a separator.
std::string escape_address_value(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                     std::string_view("-_/.\\*").find(c) != std::string_view::npos;
        if (plain) out.push_back(c);
        else out += fmt::format("%{:02x}", static_cast<unsigned char>(c));
    }
    return out;
}

Result<int> parse_address(std::string_view address) {
    // Stands until a unix entry is tried; after that the latest attempt's error replaces it and is
    // what the caller sees if nothing connects.
    Result<int> result = std::unexpected(Error::no_session_bus(fmt::format("no unix transport in {}", address)));
    std::size_t start = 0;
    while (start <= address.size()) {
        std::size_t end = address.find(';', start);
        std::string_view entry = address.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Advanced before the checks below, so that continue cannot repeat an entry; one past the
        // end stops the loop.
        start = end == std::string_view::npos ? address.size() + 1 : end + 1;
        std::size_t colon = entry.find(':');
        if (entry.empty() || colon == std::string_view::npos || entry.substr(0, colon) != "unix") continue;
        std::string_view pairs = entry.substr(colon + 1);
        if (auto path = address_value(pairs, "path")) result = connect_path(*path);
        else if (auto name = address_value(pairs, "abstract")) result = connect_abstract(*name);
        else continue;
        if (result) return result;
    }
    return result;
}

} // namespace kuv::dbus
