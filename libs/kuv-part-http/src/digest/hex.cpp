/*
 * Writes bytes as lower-case hexadecimal, high half first, so 0x0f becomes "0f" and no leading
 * zero is lost.
 */
#include <kuv/part-http/hex.hpp>

namespace kuv::http {

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

}  // namespace kuv::http
