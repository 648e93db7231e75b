#include "digest/sha256_paths.hpp"

#include <bit>
#include <utility>

namespace kuv::http::detail {
namespace {

std::uint32_t load_big_endian(const std::uint8_t* p) noexcept {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// Round I with the working variables rotated by index instead of moved: the
// variable that plays "a" in round I is v[(8 - I % 8) % 8]. Every index and
// constant is known at compile time, so the rounds unroll into straight code.
template <std::size_t I>
inline void round(std::uint32_t (&v)[8], std::uint32_t (&w)[16]) noexcept {
    constexpr auto at = [](std::size_t role) { return (role + 8 - I % 8) % 8; };
    if constexpr (I >= 16) {
        const auto w15 = w[(I - 15) % 16];
        const auto w2 = w[(I - 2) % 16];
        const auto s0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
        const auto s1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
        w[I % 16] += s0 + w[(I - 7) % 16] + s1;
    }
    auto& a = v[at(0)];
    auto& b = v[at(1)];
    auto& c = v[at(2)];
    auto& d = v[at(3)];
    auto& e = v[at(4)];
    auto& f = v[at(5)];
    auto& g = v[at(6)];
    auto& h = v[at(7)];
    const auto t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                    sha256_round_constants[I] + w[I % 16];
    const auto t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    d += t1;
    h = t1 + t2;  // h becomes the next round's "a"
}

template <std::size_t... I>
inline void all_rounds(std::uint32_t (&v)[8], std::uint32_t (&w)[16], std::index_sequence<I...>) noexcept {
    (round<I>(v, w), ...);
}

}  // namespace

void sha256_compress_portable(std::span<std::uint32_t, 8> state, const std::uint8_t* blocks, std::size_t count) noexcept {
    for (std::size_t block = 0; block < count; ++block, blocks += 64) {
        std::uint32_t w[16];
        for (std::size_t i = 0; i < 16; ++i) w[i] = load_big_endian(blocks + 4 * i);
        std::uint32_t v[8];
        for (std::size_t i = 0; i < 8; ++i) v[i] = state[i];
        all_rounds(v, w, std::make_index_sequence<64>());
        for (std::size_t i = 0; i < 8; ++i) state[i] += v[i];
    }
}

}  // namespace kuv::http::detail
