/*
 * Converts route text to segments and query items and back. Parsing splits the text first and
 * decodes the pieces afterwards, so an escaped separator stays inside its piece: the segment "a/b"
 * is written as "a%2Fb" and read back as one segment. Decoding can produce arbitrary bytes, which
 * are then repaired to well-formed UTF-8.
 */
#include <kuv/nav/route.hpp>

#include <kuv/base/utf8.hpp>

#include <array>
#include <optional>

namespace kuv {
namespace {

std::optional<unsigned> hex_value(char digit) {
    if (digit >= '0' && digit <= '9') return static_cast<unsigned>(digit - '0');
    if (digit >= 'A' && digit <= 'F') return static_cast<unsigned>(digit - 'A' + 10);
    if (digit >= 'a' && digit <= 'f') return static_cast<unsigned>(digit - 'a' + 10);
    return std::nullopt;
}

// A '%' without two hex digits after it is kept as it stands, so "50%" is unchanged while "%2F"
// becomes "/". The result is raw bytes and may be ill-formed UTF-8.
std::string unescape(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                bytes.push_back(static_cast<char>(*high * 16 + *low));
                // Together with the loop's own increment this steps over the three characters of
                // the escape.
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

// Length of the ill-formed subpart that starts at `at`: the longest prefix of
// a well-formed sequence, at least one byte (the Unicode Standard's
// "maximal subpart" rule, which ICU's converters follow as well).
std::size_t maximal_subpart(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    // Four leads narrow the range of the second byte: E0 and F0 to shut out overlong forms, ED to
    // shut out surrogates, F4 to stay within U+10FFFF. Later bytes use the full range.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Continuation bytes, C0, C1 and F5 upwards cannot start a sequence.
        return 1;
    }
    // For E2 82 41 the lead and 82 fit but 41 does not, so the result is 2 and 41 is decoded on
    // its own. For E0 80 the second byte is below A0 and the result is 1.
    std::size_t taken = 1;
    for (; taken < length && at + taken < text.size(); ++taken) {
        const auto next = static_cast<unsigned char>(text[at + taken]);
        const unsigned char min = taken == 1 ? low : 0x80;
        const unsigned char max = taken == 1 ? high : 0xBF;
        if (next < min || next > max) break;
    }
    return taken;
}

// Writes one U+FFFD for an ill-formed subpart and goes on after it, so FF 41 becomes U+FFFD and
// "A". The loop ends because maximal_subpart returns at least 1.
std::string repair_utf8(std::string_view bytes) {
    if (utf8::is_valid(bytes)) return std::string(bytes);
    std::string repaired;
    repaired.reserve(bytes.size() + 8);
    for (std::size_t at = 0; at < bytes.size();) {
        if (auto decoded = utf8::decode(bytes, at)) {
            repaired.append(bytes.substr(at, decoded->length));
            at += decoded->length;
        } else {
            utf8::append(repaired, U'\uFFFD');
            at += maximal_subpart(bytes, at);
        }
    }
    return repaired;
}

// Empty pieces are skipped: "/a//b/" gives "a" and "b", and an empty text gives nothing. The
// pieces are views into `text`.
template <class Piece>
void for_each_piece(std::string_view text, char separator, Piece&& piece) {
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        const auto part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!part.empty()) piece(part);
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

} // namespace

std::string percent_decode(std::string_view text) { return repair_utf8(unescape(text)); }

std::string percent_encode_route_component(std::string_view text) {
    static constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::string encoded;
    encoded.reserve(text.size());
    for (const char byte : text) {
        // These are the characters that parsing gives a meaning to. Other bytes, spaces and
        // non-ASCII ones included, are written unchanged.
        if (byte == '%' || byte == '&' || byte == '/' || byte == '=' || byte == '?') {
            const auto value = static_cast<unsigned char>(byte);
            encoded.push_back('%');
            encoded.push_back(digits[value >> 4]);
            encoded.push_back(digits[value & 0xF]);
        } else {
            encoded.push_back(byte);
        }
    }
    return encoded;
}

Route Route::parse(std::string_view text) {
    Route route;
    const auto question = text.find('?');
    // Without a question mark the count is npos and the whole text is the path. The first mark
    // separates, so later ones belong to the query.
    const auto path = text.substr(0, question);
    const auto query = question == std::string_view::npos ? std::string_view{} : text.substr(question + 1);
    for_each_piece(path, '/', [&](std::string_view piece) { route.segments.push_back(percent_decode(piece)); });
    for_each_piece(query, '&', [&](std::string_view piece) {
        // The first '=' splits the piece: "k=a=b" gives "k" and "a=b", and a bare "k" gets an
        // empty value, which to_string writes as "k=".
        const auto equals = piece.find('=');
        const auto key = piece.substr(0, equals);
        const auto value = equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
        route.query.emplace_back(percent_decode(key), percent_decode(value));
    });
    return route;
}

std::string Route::to_string(const std::vector<std::string>& segments, const std::vector<QueryItem>& query) {
    std::string text;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) text.push_back('/');
        text += percent_encode_route_component(segments[i]);
    }
    for (std::size_t i = 0; i < query.size(); ++i) {
        text.push_back(i == 0 ? '?' : '&');
        text += percent_encode_route_component(query[i].first);
        text.push_back('=');
        text += percent_encode_route_component(query[i].second);
    }
    return text;
}

} // namespace kuv
