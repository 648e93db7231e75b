/*
 * Decodes, checks, encodes and trims UTF-8 held in plain strings. decode is the strict core:
 * is_valid and trim step through text by the lengths it returns. Offsets are byte offsets and
 * should stand at the start of a character.
 */
#include <kuv/base/utf8.hpp>

#include <cstdint>
#include <cstring>

namespace kuv::utf8 {

// Returns nothing at the end of the text as well as for a malformed sequence. For E2 82 AC the
// lead gives 2, the next byte 0x82 and the last 0x20AC, with length 3.
std::optional<Decoded> decode(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return std::nullopt;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return Decoded{lead, 1};

    std::size_t length;
    char32_t code_point;
    // Smallest code point that needs this length; anything lower is an overlong form, such as C0
    // 80 for zero.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) { length = 2; code_point = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; code_point = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; code_point = lead & 0x07; minimum = 0x10000; }
    else return std::nullopt;

    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (offset + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF) return std::nullopt;
    // Surrogates belong to UTF-16 and are not valid in UTF-8.
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return std::nullopt;
    return Decoded{code_point, length};
}

bool is_valid(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        // ASCII, most of nearly every text, needs no decoding: eight bytes
        // are checked at once while none has its high bit set.
        std::uint64_t eight;
        if (text.size() - offset >= sizeof eight) {
            // memcpy because the offset need not be aligned for a 64-bit read.
            std::memcpy(&eight, text.data() + offset, sizeof eight);
            if ((eight & 0x8080808080808080ULL) == 0) {
                offset += sizeof eight;
                continue;
            }
        }
        // Reached when the eight bytes include a non-ASCII one or fewer than eight remain; steps
        // singly up to the byte that needs decoding.
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
            continue;
        }
        auto decoded = decode(text, offset);
        if (!decoded) return false;
        offset += decoded->length;
    }
    return true;
}

// Looks only at the byte at `offset`, where 10xxxxxx marks the inside of a character; it does not
// check that the text is valid. The end counts as a boundary, anything past it does not.
bool is_char_boundary(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset == text.size()) return true;
    if (offset > text.size()) return false;
    return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// The caller must pass a valid code point: surrogates and values above 0x10FFFF are not checked.
// 0x20AC takes the three-byte branch and gives E2 82 AC.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code points with the Unicode White_Space property; zero-width space (U+200B) and the byte
// order mark (U+FEFF) are not among them.
bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto decoded = decode(text, begin);
        if (!decoded || !is_white_space(decoded->code_point)) break;
        begin += decoded->length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Walks back from the last byte to the start of its character: for a trailing C2 A0
        // (no-break space) it moves from A0 to C2, decodes both and cuts two bytes. Never goes
        // below `begin`, so text of white space alone gives an empty view.
        std::size_t start = end - 1;
        while (start > begin && !is_char_boundary(text, start)) --start;
        auto decoded = decode(text, start);
        if (!decoded || !is_white_space(decoded->code_point)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace kuv::utf8
