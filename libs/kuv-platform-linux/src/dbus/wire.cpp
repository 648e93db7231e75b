/*
 * Writes and reads the fixed-width integers and raw bytes of D-Bus messages in either byte order.
 * Writer appends to a growing buffer, and Reader moves a position through a message it only views.
 * Both align an integer to its own width, counted from the start of their bytes, so a buffer has
 * to begin where alignment counts as zero. Reader reports truncation as a protocol error instead
 * of reading past the end.
 */
#include <kuv/platform-linux/wire.hpp>

#include <cstring>

namespace kuv::dbus {

void Writer::pad(std::size_t alignment) {
    while (m_bytes.size() % alignment != 0) m_bytes.push_back(0);
}

void Writer::put_uint(std::uint64_t value, int size) {
    pad(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        // With value 0x0102 and size 2, big endian shifts by 8 then 0 and writes 01 02; little
        // endian writes 02 01.
        int shift = m_big_endian ? (size - 1 - i) * 8 : i * 8;
        m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void Writer::put_u16(std::uint16_t value) { put_uint(value, 2); }
void Writer::put_u32(std::uint32_t value) { put_uint(value, 4); }
void Writer::put_u64(std::uint64_t value) { put_uint(value, 8); }

void Writer::put_bytes(std::string_view bytes) {
    put_bytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void Writer::put_bytes(std::span<const std::uint8_t> bytes) {
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (bytes.empty()) return;
    std::size_t start = m_bytes.size();
    m_bytes.resize(start + bytes.size());
    std::memcpy(m_bytes.data() + start, bytes.data(), bytes.size());
}

// Overwrites four bytes already written, without padding or growing, so the offset must lie at
// least four bytes before the end. This suits a length known only after its content.
void Writer::patch_u32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        int shift = m_big_endian ? (3 - i) * 8 : i * 8;
        m_bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
    }
}

Result<void> Reader::align(std::size_t alignment) {
    // Rounds up to the next multiple: position 5 with alignment 4 becomes 8, and 8 stays 8.
    std::size_t aligned = (m_position + alignment - 1) / alignment * alignment;
    if (aligned > m_message.size()) return std::unexpected(Error::protocol("message truncated in padding"));
    m_position = aligned;
    return {};
}

Result<std::uint8_t> Reader::read_u8() {
    if (m_position >= m_message.size()) return std::unexpected(Error::protocol("message truncated"));
    return m_message[m_position++];
}

Result<std::uint64_t> Reader::read_uint(int size) {
    auto width = static_cast<std::size_t>(size);
    if (auto aligned = align(width); !aligned) return std::unexpected(aligned.error());
    // Subtracting cannot wrap, because the position never passes the message size; adding a large
    // count to the position could.
    if (m_message.size() - m_position < width) return std::unexpected(Error::protocol("message truncated"));
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // Widened to 64 bits first, since the shift can reach 56.
        std::uint64_t byte = m_message[m_position + i];
        value |= byte << (m_big_endian ? (width - 1 - i) * 8 : i * 8);
    }
    m_position += width;
    return value;
}

Result<std::uint16_t> Reader::read_u16() {
    auto value = read_uint(2);
    if (!value) return std::unexpected(value.error());
    return static_cast<std::uint16_t>(*value);
}

Result<std::uint32_t> Reader::read_u32() {
    auto value = read_uint(4);
    if (!value) return std::unexpected(value.error());
    return static_cast<std::uint32_t>(*value);
}

Result<std::uint64_t> Reader::read_u64() { return read_uint(8); }

// The span views the message without copying, so it lives only as long as those bytes. A failed
// read leaves the position where it was.
Result<std::span<const std::uint8_t>> Reader::read_bytes(std::size_t count) {
    if (m_message.size() - m_position < count) return std::unexpected(Error::protocol("message truncated"));
    auto bytes = m_message.subspan(m_position, count);
    m_position += count;
    return bytes;
}

} // namespace kuv::dbus
