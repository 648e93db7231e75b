/*
 * Folds 64-byte blocks into the four-word MD5 state. Each block is read as sixteen little-endian
 * words and run through 64 steps expanded at compile time, and the result is added to the state
 * the block started from. Only whole blocks are taken, so padding is up to the caller.
 */
#include <kuv/part-http/md5.hpp>

#include <bit>
#include <utility>

namespace kuv::http {
namespace {

constexpr std::uint32_t sine_constants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int shift_amounts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Assembling single bytes makes the result independent of host byte order and of alignment: 01 02
// 03 04 gives 0x04030201.
std::uint32_t load_little_endian(const std::uint8_t* p) noexcept {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Step I of the four rounds, with a, b, c, d rotated by index as in the
// standard's listing; all choices are made at compile time.
template <std::size_t I>
inline void step(std::uint32_t (&v)[4], const std::uint32_t (&x)[16]) noexcept {
    constexpr std::size_t round = I / 16;
    // The roles move instead of the values: at I = 1, role 0 is v[3] and role 1 is v[0].
    constexpr auto at = [](std::size_t role) { return (role + 4 - I % 4) % 4; };
    auto& a = v[at(0)];
    const auto b = v[at(1)];
    const auto c = v[at(2)];
    const auto d = v[at(3)];
    std::uint32_t mixed;
    std::size_t word;
    if constexpr (round == 0) {
        mixed = (b & c) | (~b & d);
        word = I % 16;
    } else if constexpr (round == 1) {
        mixed = (b & d) | (c & ~d);
        // Each round visits the words in its own order: here I = 16 reads word 81 % 16 = 1 and I =
        // 17 reads word 6.
        word = (5 * I + 1) % 16;
    } else if constexpr (round == 2) {
        mixed = b ^ c ^ d;
        word = (3 * I + 5) % 16;
    } else {
        mixed = c ^ (b | ~d);
        word = (7 * I) % 16;
    }
    // Sums wrap modulo 2^32, as MD5 requires. The word written here plays b in the next step, so
    // the steps must run in order.
    a = b + std::rotl(a + mixed + x[word] + sine_constants[I], shift_amounts[round][I % 4]);
}

template <std::size_t... I>
inline void all_steps(std::uint32_t (&v)[4], const std::uint32_t (&x)[16], std::index_sequence<I...>) noexcept {
    (step<I>(v, x), ...);
}

}  // namespace

void md5_compress(std::span<std::uint32_t, 4> state, const std::uint8_t* blocks, std::size_t count) noexcept {
    for (std::size_t block = 0; block < count; ++block, blocks += 64) {
        std::uint32_t x[16];
        for (std::size_t i = 0; i < 16; ++i) x[i] = load_little_endian(blocks + 4 * i);
        std::uint32_t v[4] = {state[0], state[1], state[2], state[3]};
        all_steps(v, x, std::make_index_sequence<64>());
        // After 64 steps, a multiple of four, the roles are back at their starting indexes, so
        // v[i] belongs to state[i].
        for (std::size_t i = 0; i < 4; ++i) state[i] += v[i];
    }
}

}  // namespace kuv::http
