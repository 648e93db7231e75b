/*
 * Accepts a link only when the text before its first colon is one of three schemes; the rest of
 * the target is not examined.
 */
#include <kuv/spec/link_target.hpp>

#include <algorithm>
#include <array>

namespace kuv {

namespace {

// Folds only A to Z, independent of the locale; strings of different lengths are unequal.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

bool is_openable_link(std::string_view target) {
    const auto colon = target.find(':');
    if (colon == std::string_view::npos) return false;
    // ":x" has an empty scheme, which matches nothing.
    const auto scheme = target.substr(0, colon);
    constexpr std::array<std::string_view, 3> openable{"http", "https", "mailto"};
    return std::any_of(openable.begin(), openable.end(),
                       [&](std::string_view allowed) { return equals_ignoring_ascii_case(scheme, allowed); });
}

} // namespace kuv
