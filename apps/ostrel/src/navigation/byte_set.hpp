// Which bytes a text holds, as a 64-bit set: each lower-case letter, digit
// and the space their own bit, every byte past ASCII one shared bit, and the
// other ASCII bytes spread over the bits left. A search compares the sets
// before the texts: a needle with a byte the text lacks cannot be in it,
// and a needle of one byte with a bit of its own is answered by the sets
// alone, so the first letter typed reads no row's text. The set is kept
// for every item and every row, so it takes one word.
#pragma once

#include <cstdint>
#include <string_view>

namespace ostrel::detail {

// The letter lowered, as folding does to ASCII; any other byte as it is.
[[nodiscard]] inline char ascii_lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

class ByteSet {
public:
    ByteSet() = default;
    explicit ByteSet(std::string_view text) { add(text); }

    void add(std::string_view text) {
        for (const char c : text) set(static_cast<unsigned char>(c));
    }

    // The bytes of ASCII text with its letters lowered, as folding does.
    void add_lowered(std::string_view ascii) {
        for (const char c : ascii) set(static_cast<unsigned char>(ascii_lowered(c)));
    }

    [[nodiscard]] bool holds_all(const ByteSet& wanted) const { return (m_bits & wanted.m_bits) == wanted.m_bits; }

    // Whether holding the needle's bytes means holding the needle.
    [[nodiscard]] static bool decides(std::string_view needle) {
        return needle.size() == 1 && has_own_bit(static_cast<unsigned char>(needle.front()));
    }

private:
    static constexpr unsigned first_digit_bit = 26;
    static constexpr unsigned space_bit = 36;
    static constexpr unsigned past_ascii_bit = 37;
    static constexpr unsigned first_shared_bit = 38;
    static constexpr unsigned shared_bits = 64 - first_shared_bit;

    std::uint64_t m_bits = 0;

    [[nodiscard]] static bool has_own_bit(unsigned char byte) {
        return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == ' ';
    }

    [[nodiscard]] static unsigned bit_of(unsigned char byte) {
        if (byte >= 'a' && byte <= 'z') return byte - 'a';
        if (byte >= '0' && byte <= '9') return first_digit_bit + (byte - '0');
        if (byte == ' ') return space_bit;
        if (byte >= 0x80) return past_ascii_bit;
        return first_shared_bit + byte % shared_bits;
    }

    void set(unsigned char byte) { m_bits |= std::uint64_t{1} << bit_of(byte); }
};

} // namespace ostrel::detail
