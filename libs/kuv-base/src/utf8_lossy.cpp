/*
 * Turns arbitrary bytes into valid UTF-8: valid input is copied unchanged, otherwise each broken
 * sequence becomes one U+FFFD.
 */
#include <kuv/base/utf8.hpp>
#include <kuv/base/utf8_lossy.hpp>

namespace kuv::utf8 {

namespace {

// Length the lead byte announces, without judging validity; a stray continuation byte counts as
// one.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string lossy(std::string_view bytes) {
    if (is_valid(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() + 8);
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (const auto decoded = decode(bytes, offset)) {
            text.append(bytes.substr(offset, decoded->length));
            offset += decoded->length;
            continue;
        }
        const std::size_t end = offset + sequence_length(static_cast<unsigned char>(bytes[offset]));
        // Always consumes the bad byte, so the loop advances. Only continuation bytes follow it:
        // E2 82 41 gives one U+FFFD and keeps the "A".
        ++offset;
        while (offset < end && offset < bytes.size() && is_continuation(static_cast<unsigned char>(bytes[offset])))
            ++offset;
        append(text, 0xFFFD);
    }
    return text;
}

}  // namespace kuv::utf8
