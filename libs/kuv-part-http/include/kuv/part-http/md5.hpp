// MD5 (RFC 1321), kept for the Digest authentication scheme only.
#pragma once

#include <kuv/part-http/detail/block_hasher.hpp>

namespace kuv::http {

// Absorbs `count` consecutive 64-byte blocks (any alignment) into the state.
void md5_compress(std::span<std::uint32_t, 4> state, const std::uint8_t* blocks, std::size_t count) noexcept;

namespace detail {
struct Md5Traits {
    static constexpr std::size_t state_words = 4;
    static constexpr std::size_t digest_size = 16;
    static constexpr bool big_endian = false;
    static constexpr std::array<std::uint32_t, 4> initial_state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    static void compress(std::span<std::uint32_t, 4> state, const std::uint8_t* blocks, std::size_t count) noexcept {
        md5_compress(state, blocks, count);
    }
};
}  // namespace detail

using Md5 = detail::BlockHasher<detail::Md5Traits>;

}  // namespace kuv::http
