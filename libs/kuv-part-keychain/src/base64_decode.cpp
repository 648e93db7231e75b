/*
 * Turns the Base64 text read from the keychain back into a Secret, four characters at a time. Each
 * group is gathered into 24 bits, split into three bytes and appended to a buffer that is wiped on
 * every way out, so a rejected text leaves no half-decoded password behind.
 */
#include "base64_decode.hpp"

#include <cstdint>
#include <memory>

namespace kuv::keychain::detail {
namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Wipes the decoding buffer whatever the outcome.
struct WipedBuffer {
    explicit WipedBuffer(std::size_t size) : bytes(new std::uint8_t[size == 0 ? 1 : size]), capacity(size) {}
    ~WipedBuffer() { wipe_bytes(bytes.get(), capacity); }
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity;
    std::size_t size = 0;
};

}  // namespace

std::optional<Secret> decode_base64_secret(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // Upper bound, reached when there is no padding: 8 characters give 6 bytes.
    WipedBuffer out(text.size() / 4 * 3);
    for (std::size_t group = 0; group < text.size(); group += 4) {
        bool last = group + 4 == text.size();
        std::size_t padding = 0;
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            char c = text[group + i];
            if (c == '=') {
                // Padding only at the end of the last group, at most two.
                if (!last || i < 2) return std::nullopt;
                ++padding;
                // Padding still shifts, so the real bits keep their place. "TQ==" gives 19 and 16,
                // then two empty shifts: bits is 0x4D0000 and the first byte is 0x4D, "M".
                bits <<= 6;
                continue;
            }
            // A character after "=" ends the decoding, so "TQ=A" is refused.
            if (padding != 0) return std::nullopt;
            int value = sextet(c);
            if (value < 0) return std::nullopt;
            bits = (bits << 6) | static_cast<std::uint32_t>(value);
        }
        std::uint8_t decoded[3] = {static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits)};
        // One "=" leaves two bytes of the group, two leave one.
        for (std::size_t i = 0; i < 3 - padding; ++i) out.bytes[out.size++] = decoded[i];
        wipe_bytes(decoded, sizeof decoded);
        bits = 0;
    }
    // The Secret takes its own copy of exactly the decoded length; the larger buffer is wiped when
    // it goes out of scope.
    return Secret(std::span<const std::uint8_t>(out.bytes.get(), out.size));
}

}  // namespace kuv::keychain::detail
