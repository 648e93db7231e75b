/*
 * Turns input of arbitrary chunk sizes into whole blocks for a compression function, then pads the
 * end and writes out the digest. Bytes short of a block wait in m_buffer, while m_blocks counts
 * the blocks already compressed. Traits supplies the compression, the state size and the byte
 * order. Finalizing overwrites buffer and state, so the stream cannot be continued afterwards.
 */
#include <kuv/part-http/md5.hpp>
#include <kuv/part-http/sha256.hpp>

#include <algorithm>
#include <cstring>

namespace kuv::http::detail {

template <class Traits>
void BlockHasher<Traits>::update(std::span<const std::uint8_t> bytes) noexcept {
    std::size_t fill = this->fill();
    if (fill + bytes.size() < block_size) {
        std::copy(bytes.begin(), bytes.end(), m_buffer.begin() + static_cast<std::ptrdiff_t>(fill));
        // The last buffer byte records how many bytes wait; it is free for this because at most 63
        // do.
        m_buffer[block_size - 1] = static_cast<std::uint8_t>(fill + bytes.size());
        return;
    }
    // Here the input is sure to fill the block: with 60 waiting and 10 new bytes, 4 complete it
    // and 6 go on.
    if (fill > 0) {
        const auto head = block_size - fill;
        std::copy_n(bytes.begin(), head, m_buffer.begin() + static_cast<std::ptrdiff_t>(fill));
        Traits::compress(m_state, m_buffer.data(), 1);
        ++m_blocks;
        bytes = bytes.subspan(head);
    }
    const auto whole = bytes.size() / block_size;
    if (whole > 0) {
        Traits::compress(m_state, bytes.data(), whole);
        m_blocks += whole;
    }
    const auto tail = bytes.subspan(whole * block_size);
    std::copy(tail.begin(), tail.end(), m_buffer.begin());
    m_buffer[block_size - 1] = static_cast<std::uint8_t>(tail.size());
}

template <class Traits>
auto BlockHasher<Traits>::finalize() && noexcept -> Digest {
    const std::size_t fill = this->fill();
    m_buffer[fill] = 0x80;
    std::fill(m_buffer.begin() + static_cast<std::ptrdiff_t>(fill) + 1, m_buffer.end(), 0);
    // The length needs the last eight bytes: with a fill of 55 the 0x80 just fits before them,
    // with 56 it takes another block.
    if (fill >= block_size - 8) {
        Traits::compress(m_state, m_buffer.data(), 1);
        std::fill_n(m_buffer.begin(), block_size - 8, 0);
    }
    // Counts message bits only, not padding: a 3-byte message gives 24.
    const std::uint64_t bits = m_blocks * 512 + fill * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto shift = Traits::big_endian ? 56 - 8 * i : 8 * i;
        m_buffer[block_size - 8 + i] = static_cast<std::uint8_t>(bits >> shift);
    }
    Traits::compress(m_state, m_buffer.data(), 1);

    Digest digest;
    for (std::size_t word = 0; word < Traits::state_words; ++word) {
        for (std::size_t i = 0; i < 4; ++i) {
            const auto shift = Traits::big_endian ? 24 - 8 * i : 8 * i;
            digest[word * 4 + i] = static_cast<std::uint8_t>(m_state[word] >> shift);
        }
    }
    return digest;
}

// The member templates are defined in this source file, so the instantiations other sources link
// to are made here.
template class BlockHasher<Sha256Traits>;
template class BlockHasher<Md5Traits>;

}  // namespace kuv::http::detail
