// Whole reads and writes on a stream socket, retried on EINTR.
#pragma once

#include <kuv/platform-linux/error.hpp>

#include <cstddef>
#include <cstdint>
#include <span>

namespace kuv::dbus::detail {

// Fills the buffer; the end of the stream before it is full is a Socket error.
Result<void> read_exact(int fd, std::span<std::uint8_t> buffer);

// Writes every byte without raising SIGPIPE on a closed peer.
Result<void> write_all(int fd, std::span<const std::uint8_t> bytes);

} // namespace kuv::dbus::detail
