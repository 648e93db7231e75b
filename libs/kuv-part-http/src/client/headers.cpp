/*
 * Looks up and removes headers by name without regard to ASCII case, so "Content-Type" matches
 * "content-type".
 */
#include <kuv/part-http/headers.hpp>

#include <algorithm>

namespace kuv::http {
namespace {

// Changes only A to Z and ignores the locale; other bytes must match exactly.
char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool header_name_equals(std::string_view a, std::string_view b) noexcept {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// With repeated headers the first one wins, whereas remove_headers erases them all.
std::optional<std::string> header_value(const Headers& headers, std::string_view name) {
    const auto found = std::ranges::find_if(headers, [&](const Header& h) { return header_name_equals(h.first, name); });
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

void remove_headers(Headers& headers, std::string_view name) {
    std::erase_if(headers, [&](const Header& h) { return header_name_equals(h.first, name); });
}

}  // namespace kuv::http
