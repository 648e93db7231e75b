/*
 * Turns text and integer keys into 64-bit row ids with SipHash. Keys are first laid out as bytes
 * in a fixed order, so an id does not depend on the machine's byte order. The hash absorbs whole
 * 8-byte words, then a last word with the remaining bytes and the length, and ends with extra
 * rounds.
 */
#include <kuv/pieces/row_id.hpp>

#include <array>
#include <bit>
#include <vector>

namespace kuv {

namespace {

struct SipState {
    std::uint64_t v0 = 0x736f6d6570736575ULL;
    std::uint64_t v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL;
    std::uint64_t v3 = 0x7465646279746573ULL;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(std::uint64_t block, int rounds) {
        v3 ^= block;
        for (int i = 0; i < rounds; ++i) round();
        v0 ^= block;
    }
};

// Takes at most 8 bytes, as a larger count would shift past the word; a count of 0 gives 0.
std::uint64_t read_le(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
}

} // namespace

std::uint64_t detail::siphash(std::span<const std::uint8_t> message, std::uint64_t k0, std::uint64_t k1,
                              int c_rounds, int d_rounds) {
    SipState state;
    state.v0 ^= k0;
    state.v1 ^= k1;
    state.v2 ^= k0;
    state.v3 ^= k1;
    const std::size_t whole = message.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) state.absorb(read_le(message.data() + at, 8), c_rounds);
    // A 13-byte message has 8 bytes absorbed already; the other 5 fill the low bytes here and 13
    // goes in the top byte. This word is absorbed even when no bytes remain.
    const std::uint64_t last =
        read_le(message.data() + whole, message.size() - whole) | (std::uint64_t{message.size() & 0xFF} << 56);
    state.absorb(last, c_rounds);
    state.v2 ^= 0xFF;
    for (int i = 0; i < d_rounds; ++i) state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::uint64_t row_id(std::string_view text_key) {
    // Short keys, the common case, stay on the stack.
    std::array<std::uint8_t, 128> small{};
    std::vector<std::uint8_t> large;
    std::uint8_t* bytes = small.data();
    // One byte is kept for the terminator: 127 characters still fit in the array, 128 go to the
    // vector.
    if (text_key.size() + 1 > small.size()) {
        large.resize(text_key.size() + 1);
        bytes = large.data();
    }
    for (std::size_t i = 0; i < text_key.size(); ++i) bytes[i] = static_cast<std::uint8_t>(text_key[i]);
    // The closing 0xFF is part of the hashed message, so "ab" is hashed as three bytes and an
    // empty key as one.
    bytes[text_key.size()] = 0xFF;
    return siphash13({bytes, text_key.size() + 1});
}

std::uint64_t row_id(std::uint64_t integer_key) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(integer_key >> (8 * i));
    return siphash13(bytes);
}

} // namespace kuv
