// ASCII lower-casing for host names and attribute names.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace kuv::http {

inline std::string ascii_lowercase(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

}  // namespace kuv::http
