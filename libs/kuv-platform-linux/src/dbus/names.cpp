/*
 * Checks interface, member and bus names against the D-Bus naming rules. Interface and bus names
 * share one scanner for dotted names and differ only in the characters they allow, while member
 * names are a single element without dots.
 */
#include <kuv/platform-linux/message.hpp>

namespace kuv::dbus {

namespace {

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Dot-separated elements, at least two, each non-empty and made of the
// allowed characters; a leading digit only where allowed.
bool is_dotted_name(std::string_view text, bool allow_hyphen, bool allow_leading_digit) {
    bool saw_dot = false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('.', start);
        std::string_view element = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Catches empty text, a leading or trailing dot and doubled dots: "a." leaves an empty
        // last element.
        if (element.empty()) return false;
        if (!allow_leading_digit && is_digit(element.front())) return false;
        for (char c : element)
            if (!is_ascii_alnum(c) && c != '_' && !(allow_hyphen && c == '-')) return false;
        if (end == std::string_view::npos) break;
        saw_dot = true;
        start = end + 1;
    }
    return saw_dot;
}

} // namespace

bool is_valid_interface_name(std::string_view text) {
    return text.size() <= 255 && is_dotted_name(text, false, false);
}

bool is_valid_member_name(std::string_view text) {
    if (text.empty() || text.size() > 255 || is_digit(text.front())) return false;
    for (char c : text)
        if (!is_ascii_alnum(c) && c != '_') return false;
    return true;
}

// The length is tested before the colon is removed, so the colon counts towards the 255 bytes. For
// ":1.42" the scanner sees "1.42", whose leading digits only this unique form permits.
bool is_valid_bus_name(std::string_view text) {
    if (text.size() > 255) return false;
    bool unique = !text.empty() && text.front() == ':';
    if (unique) text.remove_prefix(1);
    return is_dotted_name(text, true, unique);
}

} // namespace kuv::dbus
