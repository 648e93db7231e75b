/*
 * Turns packed bits into symbols. The constructor sorts the symbols that have a code by code
 * length, then by value. Decoding pulls single bits from a reader shared with the caller and needs
 * just the counts per length to find the place in that list.
 */
#include "huffman.hpp"

namespace kuv::script::png {

std::uint32_t BitReader::bits(unsigned count) {
    // Loading no more bytes than needed leaves at most seven bits over, so align_to_byte never
    // drops a whole byte.
    while (m_count < count) {
        if (m_position >= m_bytes.size()) throw InflateError{"deflate data ran out"};
        m_buffer |= std::uint64_t{m_bytes[m_position++]} << m_count;
        m_count += 8;
    }
    auto value = static_cast<std::uint32_t>(m_buffer & ((std::uint64_t{1} << count) - 1));
    m_buffer >>= count;
    m_count -= count;
    return value;
}

std::span<const std::uint8_t> BitReader::take_bytes(std::size_t count) {
    // Bypasses the bit buffer and checks no bounds: align first and compare count with
    // remaining_bytes.
    auto taken = m_bytes.subspan(m_position, count);
    m_position += count;
    return taken;
}

Huffman::Huffman(std::span<const std::uint8_t> lengths) {
    // Lengths must be below 16, the size of m_counts.
    for (auto length : lengths) ++m_counts[length];
    // Symbols without a code take no slot: lengths {2, 1, 0, 2} give m_symbols {1, 0, 3}.
    m_counts[0] = 0;
    std::array<std::size_t, 16> offsets{};
    for (std::size_t length = 1; length < 16; ++length) offsets[length] = offsets[length - 1] + m_counts[length - 1];
    m_symbols.resize(offsets[15] + m_counts[15]);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] != 0) m_symbols[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    }
}

unsigned Huffman::decode(BitReader& input) const {
    // code stays at or above first: a code that did not match at one length
    // is at least first + count, which doubles into the next length's first.
    std::uint32_t code = 0;
    std::uint32_t first = 0;
    std::size_t index = 0;
    for (std::size_t length = 1; length < 16; ++length) {
        code |= input.bits(1);
        std::uint32_t count = m_counts[length];
        if (code < first + count) return m_symbols[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    throw InflateError{"bad Huffman code"};
}

} // namespace kuv::script::png
