/*
 * Decodes base64 text without an error path: line breaks are filtered out first, then each group
 * of four characters becomes 24 bits and from those one to three bytes.
 */
#include "run_parts.hpp"

#include <array>

namespace kuv::script::detail {
namespace {

// Six bits of an alphabet character; anything else counts as zero.
std::uint8_t sextet(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

} // namespace

std::string base64_decode_lenient(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') kept.push_back(c);
    std::string bytes;
    bytes.reserve(kept.size() / 4 * 3);
    for (std::size_t at = 0; at + 4 <= kept.size(); at += 4) {
        const std::string_view group(kept.data() + at, 4);
        std::uint32_t bits = 0;
        for (char c : group) bits = bits << 6 | sextet(c);
        // Only the third and fourth characters are checked for padding: "TQ==" gives "M" and
        // "TWE=" gives "Ma". Padding ends just its own group, and groups after it are still
        // decoded.
        const std::size_t length = group[2] == '=' ? 1 : group[3] == '=' ? 2 : 3;
        const std::array<char, 3> decoded{static_cast<char>(bits >> 16), static_cast<char>(bits >> 8 & 0xff),
                                          static_cast<char>(bits & 0xff)};
        bytes.append(decoded.data(), length);
    }
    return bytes;
}

} // namespace kuv::script::detail
