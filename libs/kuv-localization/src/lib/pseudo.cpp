/*
 * Makes pseudo-localised text, in which plain vowels and y carry an accent while the words stay
 * readable. Both text functions run through one character walk that also copes with broken UTF-8.
 */
#include <kuv/localization/pseudo.hpp>

#include <kuv/base/utf8.hpp>

namespace kuv::localization {
namespace {

char32_t accented(char32_t c) {
    switch (c) {
    case 'A': return 0xC1;
    case 'E': return 0xC9;
    case 'I': return 0xCD;
    case 'O': return 0xD3;
    case 'U': return 0xDA;
    case 'Y': return 0xDD;
    case 'a': return 0xE1;
    case 'e': return 0xE9;
    case 'i': return 0xED;
    case 'o': return 0xF3;
    case 'u': return 0xFA;
    case 'y': return 0xFD;
    default: return c;
    }
}

// Copies the text character by character through `map`; bytes that are not
// valid UTF-8 are copied as they are.
template <class Map>
std::string map_characters(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        auto decoded = utf8::decode(text, offset);
        if (!decoded) {
            // Moves on by a single byte, so a valid character right after a broken one is still
            // recognised.
            out += text[offset++];
            continue;
        }
        map(out, decoded->code_point, text.substr(offset, decoded->length));
        offset += decoded->length;
    }
    return out;
}

} // namespace

// Needs the "-" form and this letter case: en-XA matches, en_XA and en-xa do not.
bool is_pseudo_locale(std::string_view tag) { return tag.size() > 2 && tag.ends_with("-XA"); }

std::string pseudo_localize(std::string_view text) {
    return map_characters(text, [](std::string& out, char32_t c, std::string_view bytes) {
        char32_t replacement = accented(c);
        // Unmapped characters keep their original bytes instead of being encoded again.
        if (replacement == c) out.append(bytes);
        else utf8::append(out, replacement);
    });
}

std::string strip_isolation_marks(std::string_view text) {
    return map_characters(text, [](std::string& out, char32_t c, std::string_view bytes) {
        // Removes the first strong isolate and its closing mark, which Fluent sets around inserted
        // values; other direction marks stay.
        if (c != 0x2068 && c != 0x2069) out.append(bytes);
    });
}

} // namespace kuv::localization
