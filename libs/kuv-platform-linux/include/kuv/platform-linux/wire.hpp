// Byte buffers for the D-Bus wire format: a growable writer and a bounded
// reader, both aware of alignment (counted from the start of the message)
// and of byte order.
#pragma once

#include <kuv/platform-linux/error.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kuv::dbus {

using Bytes = std::vector<std::uint8_t>;

class Writer {
public:
    explicit Writer(bool big_endian = false) : m_big_endian(big_endian) {}

    bool is_big_endian() const { return m_big_endian; }
    std::size_t position() const { return m_bytes.size(); }
    const Bytes& bytes() const { return m_bytes; }
    Bytes take() && { return std::move(m_bytes); }

    // Appends zero bytes until the position is a multiple of `alignment`.
    void pad(std::size_t alignment);
    void put_u8(std::uint8_t value) { m_bytes.push_back(value); }
    void put_u16(std::uint16_t value);
    void put_u32(std::uint32_t value);
    void put_u64(std::uint64_t value);
    void put_bytes(std::string_view bytes);
    void put_bytes(std::span<const std::uint8_t> bytes);
    // Overwrites four bytes written earlier (an array length placeholder).
    void patch_u32(std::size_t offset, std::uint32_t value);

private:
    void put_uint(std::uint64_t value, int size);

    Bytes m_bytes;
    bool m_big_endian = false;
};

// A view of one whole message; the position counts from its first byte.
class Reader {
public:
    Reader(std::span<const std::uint8_t> message, bool big_endian) : m_message(message), m_big_endian(big_endian) {}

    std::size_t position() const { return m_position; }
    std::size_t size() const { return m_message.size(); }
    bool at_end() const { return m_position == m_message.size(); }

    // Skips to the next multiple of `alignment`; fails when that lies past the end.
    Result<void> align(std::size_t alignment);
    Result<std::uint8_t> read_u8();
    // Aligned reads of the given width in the message's byte order.
    Result<std::uint16_t> read_u16();
    Result<std::uint32_t> read_u32();
    Result<std::uint64_t> read_u64();
    // `count` bytes at the position, which moves past them.
    Result<std::span<const std::uint8_t>> read_bytes(std::size_t count);

private:
    Result<std::uint64_t> read_uint(int size);

    std::span<const std::uint8_t> m_message;
    std::size_t m_position = 0;
    bool m_big_endian = false;
};

} // namespace kuv::dbus
