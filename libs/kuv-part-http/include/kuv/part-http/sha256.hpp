// SHA-256 (FIPS 180-4): a streaming hasher and the block function, which runs
// on the processor's SHA extensions where present and portable code elsewhere.
//
//   auto digest = kuv::http::Sha256::digest(bytes);          // one shot
//   kuv::http::Sha256 hasher; hasher.update(a); hasher.update(b);
//   auto digest = std::move(hasher).finalize();              // streamed
//
// The path is chosen once per process (CPUID). Both paths, and MD5, unroll
// their rounds at compile time through index sequences, so every round's
// constants are immediates and no loop is left.
#pragma once

#include <kuv/part-http/detail/block_hasher.hpp>

namespace kuv::http {

// Absorbs `count` consecutive 64-byte blocks (any alignment) into the state.
void sha256_compress(std::span<std::uint32_t, 8> state, const std::uint8_t* blocks, std::size_t count) noexcept;

namespace detail {
struct Sha256Traits {
    static constexpr std::size_t state_words = 8;
    static constexpr std::size_t digest_size = 32;
    static constexpr bool big_endian = true;
    static constexpr std::array<std::uint32_t, 8> initial_state = {
        0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    static void compress(std::span<std::uint32_t, 8> state, const std::uint8_t* blocks, std::size_t count) noexcept {
        sha256_compress(state, blocks, count);
    }
};
}  // namespace detail

using Sha256 = detail::BlockHasher<detail::Sha256Traits>;

}  // namespace kuv::http
