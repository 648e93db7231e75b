#include <ostrel/model/title_text.hpp>

#include <kuv/base/utf8.hpp>

#include <algorithm>

namespace ostrel {

namespace {

// The mandatory line breaks of Unicode, and the tab: in a title each run of
// them stands between words, so it reads as one space.
bool separates_words(char32_t code_point) {
    return code_point == 0x09 || (code_point >= 0x0A && code_point <= 0x0D) || code_point == 0x85 ||
           code_point == 0x2028 || code_point == 0x2029;
}

// The longest start of `text` of at most `bytes` that ends at a character.
std::string_view whole_characters(std::string_view text, std::size_t bytes) {
    std::size_t end = std::min(bytes, text.size());
    while (!kuv::utf8::is_char_boundary(text, end)) --end;
    return text.substr(0, end);
}

} // namespace

bool is_control_character(char32_t code_point) {
    return code_point <= 0x1F || (code_point >= 0x7F && code_point <= 0x9F);
}

std::string scene_title(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    bool after_separator = false;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto decoded = kuv::utf8::decode(text, offset);
        if (!decoded) {
            ++offset;
            continue;
        }
        const bool separator = separates_words(decoded->code_point);
        if (separator && !after_separator) line.push_back(' ');
        else if (!separator && !is_control_character(decoded->code_point)) line.append(text.substr(offset, decoded->length));
        after_separator = separator;
        offset += decoded->length;
    }
    return line;
}

TakenTitle take_title_input(std::string_view shown, std::string_view changed) {
    // The change replaced what lies between the parts both texts share.
    std::size_t prefix = std::mismatch(shown.begin(), shown.end(), changed.begin(), changed.end()).first - shown.begin();
    while (!kuv::utf8::is_char_boundary(changed, prefix)) --prefix;
    std::size_t suffix = 0;
    const std::size_t most = std::min(shown.size(), changed.size()) - prefix;
    while (suffix < most && shown[shown.size() - 1 - suffix] == changed[changed.size() - 1 - suffix]) ++suffix;
    while (!kuv::utf8::is_char_boundary(changed, changed.size() - suffix)) --suffix;

    const std::string put_in = scene_title(changed.substr(prefix, changed.size() - suffix - prefix));
    const std::size_t kept = prefix + suffix;
    const std::string_view fits = whole_characters(put_in, kept < max_title_bytes ? max_title_bytes - kept : 0);
    TakenTitle taken{std::string(changed.substr(0, prefix)), fits.size() < put_in.size()};
    taken.text.append(fits).append(changed.substr(changed.size() - suffix));
    return taken;
}

} // namespace ostrel
