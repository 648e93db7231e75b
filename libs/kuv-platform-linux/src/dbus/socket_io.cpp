/*
 * Moves whole buffers over a blocking socket, repeating reads and writes that transfer only part
 * of the data. After an error, some bytes may already have been transferred, so the stream
 * position is uncertain.
 */
#include "socket_io.hpp"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace kuv::dbus::detail {

Result<void> read_exact(int fd, std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (got < 0) {
            // A signal interrupted the call before any data moved, so it is simply repeated.
            if (errno == EINTR) continue;
            return std::unexpected(Error::socket_from_errno());
        }
        if (got == 0) return std::unexpected(Error::socket(0, "unexpected end of stream"));
        done += static_cast<std::size_t>(got);
    }
    return {};
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns writing to a closed peer into an error return instead of a SIGPIPE
        // that could end the process.
        ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Error::socket_from_errno());
        }
        done += static_cast<std::size_t>(sent);
    }
    return {};
}

} // namespace kuv::dbus::detail
