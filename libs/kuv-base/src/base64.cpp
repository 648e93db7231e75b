/*
 * Encodes three bytes at a time as four characters of six bits each, filling a short last group
 * with zero bits.
 */
#include <kuv/base/base64.hpp>

#include <algorithm>
#include <cstdint>

namespace kuv::base64 {

std::string encode(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group = group << 8 | (j < count ? static_cast<std::uint8_t>(bytes[i + j]) : 0u);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            // A group of count bytes yields count + 1 letters, the rest is padding: the single
            // byte "M" gives "TQ==".
            text.push_back(j <= count ? alphabet[(group >> (18 - 6 * j)) & 0x3f] : '=');
        }
    }
    return text;
}

}  // namespace kuv::base64
