// Which bytes a text holds, as a 128-bit set: each ASCII byte its own bit,
// every other byte one shared bit. A search compares the sets before the
// texts: a needle with a byte the text lacks cannot be in it, and a needle
// of one ASCII byte is answered by the sets alone, so the first letter typed
// reads no row's text.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ostrel::detail {

class ByteSet {
public:
    ByteSet() = default;
    explicit ByteSet(std::string_view text) { add(text); }

    void add(std::string_view text) {
        for (const char c : text) set(static_cast<unsigned char>(c));
    }

    // The bytes of ASCII text with its letters lowered, as folding does.
    void add_lowered(std::string_view ascii) {
        for (const char c : ascii) set(c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : static_cast<unsigned char>(c));
    }

    [[nodiscard]] bool holds_all(const ByteSet& wanted) const {
        return (m_bits[0] & wanted.m_bits[0]) == wanted.m_bits[0] && (m_bits[1] & wanted.m_bits[1]) == wanted.m_bits[1];
    }

    // Whether holding the needle's bytes means holding the needle.
    [[nodiscard]] static bool decides(std::string_view needle) {
        return needle.size() == 1 && static_cast<unsigned char>(needle.front()) < 0x80 && needle.front() != '\0';
    }

private:
    std::array<std::uint64_t, 2> m_bits{};

    void set(unsigned char byte) {
        const unsigned bit = byte < 0x80 ? byte : 0; // NUL is not in searched texts
        m_bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
};

} // namespace ostrel::detail
