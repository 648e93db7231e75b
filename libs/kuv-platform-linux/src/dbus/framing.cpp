/*
 * Reads exactly one message from a descriptor by taking the fixed 16-byte start first and
 * computing the full size from it.
 */
#include <kuv/platform-linux/message.hpp>

#include "socket_io.hpp"

#include <cerrno>

namespace kuv::dbus {

namespace {

std::uint32_t word_at(const Bytes& bytes, std::size_t offset, bool big_endian) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t{bytes[offset + i]} << (big_endian ? (3 - i) * 8 : i * 8);
    return value;
}

} // namespace

Result<Bytes> read_message(int fd) {
    Bytes bytes(16);
    if (auto ok = detail::read_exact(fd, bytes); !ok) return std::unexpected(ok.error());
    if (bytes[0] != 'l' && bytes[0] != 'B') return std::unexpected(Error::socket(EINVAL, "unknown byte order mark"));
    bool big_endian = bytes[0] == 'B';
    std::uint64_t body_length = word_at(bytes, 4, big_endian);
    std::uint64_t fields_length = word_at(bytes, 12, big_endian);
    // The header fields are padded to a multiple of 8 before the body: 109 field bytes and a
    // 4-byte body give 16 + 112 + 4 = 132. The sum is 64 bits wide, so two large 32-bit lengths
    // cannot wrap past the limit check.
    std::uint64_t total = 16 + (fields_length + 7) / 8 * 8 + body_length;
    if (body_length > max_message_bytes || fields_length > max_message_bytes || total > max_message_bytes)
        return std::unexpected(Error::socket(EINVAL, "message too long"));
    bytes.resize(total);
    if (auto ok = detail::read_exact(fd, std::span(bytes).subspan(16)); !ok) return std::unexpected(ok.error());
    return bytes;
}

} // namespace kuv::dbus
