/*
 * Cuts a socket's byte stream into lines and sends answers back whole. read_line keeps the bytes
 * after a line feed in m_buffer for its next call and takes no lock, so a single thread may read,
 * while write_all holds a lock and can be called from several. The connection owns the descriptor
 * and closes it when destroyed, so it must outlive every thread that writes on it.
 */
#include "connection.hpp"

#include <kuv/base/utf8.hpp>

#include <algorithm>
#include <cerrno>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kuv::script::detail {

Connection::Connection(int fd) : m_fd(fd) {
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A send that cannot move a byte for 15 seconds fails, so a peer that stops reading cannot
    // hold the writer lock for good.
    const timeval write_limit{15, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &write_limit, sizeof write_limit);
}

Connection::~Connection() { ::close(m_fd); }

std::optional<std::string> Connection::read_line() {
    for (;;) {
        const auto end = m_buffer.find('\n');
        // Once input has ended, leftover bytes without a line feed still count as a last line.
        if (end != std::string::npos || (m_ended && !m_buffer.empty())) {
            const std::size_t length = end == std::string::npos ? m_buffer.size() : end;
            std::string line = m_buffer.substr(0, length);
            m_buffer.erase(0, end == std::string::npos ? length : length + 1);
            // The size is tested again here because the chunk that brings the line feed can also
            // carry the line past the limit.
            if (line.size() > max_line_bytes || !utf8::is_valid(line)) return std::nullopt;
            return line;
        }
        // Reached only while the buffer holds no line feed, so it bounds an unfinished line; the
        // buffer can pass the limit by at most one chunk.
        if (m_ended || m_buffer.size() > max_line_bytes) return std::nullopt;
        char chunk[8192];
        const ssize_t count = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        // Not returned at once: the next round hands out what is still buffered.
        if (count == 0) m_ended = true;
        m_buffer.append(chunk, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
}

bool Connection::write_all(std::string_view text) {
    std::lock_guard lock(m_write);
    while (!text.empty()) {
        // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and by default end
        // the whole program. A send may also take just part of the text, hence the loop.
        const ssize_t written = ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool same_token(std::string_view a, std::string_view b) {
    // Unequal lengths count as a difference from the start; the zero padding below would otherwise
    // make "ab" equal to "ab" followed by a zero byte.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

}  // namespace kuv::script::detail
