/*
 * Encodes and decodes percent escapes. in_set() decides for each part of a URL which bytes must be
 * escaped, and percent_encode() appends to a string the caller supplies.
 */
#include <kuv/part-http/percent.hpp>

namespace kuv::http {
namespace {

bool in_set(unsigned char byte, PercentSet set) {
    // Controls, DEL and all non-ASCII bytes are escaped in every set, so the encoded text is
    // printable ASCII.
    if (byte < 0x20 || byte >= 0x7F) return true;
    auto one_of = [byte](std::string_view chars) { return chars.find(static_cast<char>(byte)) != std::string_view::npos; };
    switch (set) {
    case PercentSet::Fragment: return one_of(" \"<>`");
    case PercentSet::Query: return one_of(" \"#<>'");
    case PercentSet::Path: return one_of(" \"#<>?`{}");
    case PercentSet::Userinfo: return one_of(" \"#<>?`{}/:;=@[\\]^|");
    // This set includes "%" itself, so text that looks like an escape stays literal after
    // decoding. The other sets leave "%" alone and so keep existing escapes.
    case PercentSet::Segment: return one_of(" \"#%/<>?\\^`{}");
    case PercentSet::Opaque: return false;
    }
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool is_hex_digit(char c) noexcept { return hex_value(c) >= 0; }

void percent_encode(std::string& out, std::string_view text, PercentSet set) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (in_set(byte, set)) {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += c;
        }
    }
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A malformed escape is copied as it stands, so "100%" is unchanged. Decoded output is not
        // read again: "%2541" gives "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) && is_hex_digit(text[i + 2])) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace kuv::http
