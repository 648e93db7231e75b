/*
 * Compresses SHA-256 blocks with the x86 SHA instructions and tells whether the processor has
 * them. On x86-64 the state is packed once into the two registers the instructions expect, carried
 * through the blocks and unpacked at the end. There the probe must have returned true before the
 * compression is called, since the instructions fault on a processor without them. On other
 * architectures the probe returns false and the compression forwards to the portable routine.
 */
#include "digest/sha256_paths.hpp"

#if defined(__x86_64__)

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

namespace kuv::http::detail {
namespace {

#define KUV_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds: the message words of group G (already scheduled) plus their
// constants, fed two rounds per instruction into the ABEF/CDGH lanes.
template <std::size_t G>
KUV_SHA_TARGET inline void four_rounds(__m128i& abef, __m128i& cdgh, __m128i (&w)[4]) noexcept {
    // Groups 0 to 3 use the words as loaded; later groups overwrite the oldest register, so `w`
    // holds the latest sixteen words.
    if constexpr (G >= 4) {
        auto& current = w[G % 4];  // holds the words of group G - 4
        // The alignr picks the words seven back: for G = 4, which makes words 16 to 19, it takes 9
        // to 12 from w[2] and w[3].
        const auto partial = _mm_add_epi32(_mm_sha256msg1_epu32(current, w[(G + 1) % 4]),
                                           _mm_alignr_epi8(w[(G + 3) % 4], w[(G + 2) % 4], 4));
        current = _mm_sha256msg2_epu32(partial, w[(G + 3) % 4]);
    }
    constexpr auto* k = sha256_round_constants + 4 * G;
    const auto constants = _mm_set_epi32(static_cast<int>(k[3]), static_cast<int>(k[2]), static_cast<int>(k[1]),
                                         static_cast<int>(k[0]));
    auto message = _mm_add_epi32(w[G % 4], constants);
    // The result is the new ABEF while the old ABEF serves as the new CDGH, so the registers swap
    // roles; the second call swaps them back.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
    // The instruction reads only the two low words, so the upper two move down for the next two
    // rounds.
    message = _mm_shuffle_epi32(message, 0x0e);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
}

template <std::size_t... G>
KUV_SHA_TARGET inline void all_groups(__m128i& abef, __m128i& cdgh, __m128i (&w)[4], std::index_sequence<G...>) noexcept {
    (four_rounds<G>(abef, cdgh, w), ...);
}

}  // namespace

KUV_SHA_TARGET void sha256_compress_shani(std::span<std::uint32_t, 8> state, const std::uint8_t* blocks,
                                          std::size_t count) noexcept {
    const auto big_endian_words = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    auto dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0xb1);
    auto hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4)), 0x1b);
    // From the highest lane down, the registers now hold A, B, E, F and C, D, G, H.
    auto abef = _mm_alignr_epi8(dcba, hgfe, 8);
    auto cdgh = _mm_blend_epi16(hgfe, dcba, 0xf0);

    for (std::size_t block = 0; block < count; ++block, blocks += 64) {
        const auto abef_before = abef;
        const auto cdgh_before = cdgh;
        __m128i w[4];
        for (int i = 0; i < 4; ++i) {
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), big_endian_words);
        }
        all_groups(abef, cdgh, w, std::make_index_sequence<16>());
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }

    // Reverses the packing, so that a to d return to words 0 to 3 and e to h to words 4 to 7.
    const auto feba = _mm_shuffle_epi32(abef, 0x1b);
    const auto dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#undef KUV_SHA_TARGET

bool has_sha_extensions() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // A processor that does not offer the queried leaf makes the call fail, which counts as having
    // no SHA support.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool sse41 = (ecx >> 19) & 1;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx >> 29) & 1;
    return sse41 && sha;
}

}  // namespace kuv::http::detail

#else

namespace kuv::http::detail {

void sha256_compress_shani(std::span<std::uint32_t, 8> state, const std::uint8_t* blocks, std::size_t count) noexcept {
    sha256_compress_portable(state, blocks, count);
}

bool has_sha_extensions() noexcept { return false; }

}  // namespace kuv::http::detail

#endif
