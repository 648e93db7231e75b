// Canonical Huffman codes and the bit input of the inflater. Failures are
// thrown as InflateError and turned into error texts by png::inflate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kuv::script::png {

struct InflateError {
    const char* message;
};

// Bytes enter the buffer whole; bits leave it least significant first.
class BitReader final {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint32_t bits(unsigned count);
    // Drops the bits left of the current byte (before a stored block).
    void align_to_byte() {
        m_buffer = 0;
        m_count = 0;
    }
    std::size_t remaining_bytes() const { return m_bytes.size() - m_position; }
    std::span<const std::uint8_t> take_bytes(std::size_t count);

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    std::uint64_t m_buffer = 0;
    unsigned m_count = 0;
};

// A code built from code lengths (0 = no code); incomplete and
// over-subscribed sets are accepted as they stand.
class Huffman final {
public:
    explicit Huffman(std::span<const std::uint8_t> lengths);

    // Reads one symbol bit by bit; "bad Huffman code" after 15 bits.
    unsigned decode(BitReader& input) const;

private:
    std::array<std::uint16_t, 16> m_counts{};
    std::vector<std::uint16_t> m_symbols;
};

} // namespace kuv::script::png
