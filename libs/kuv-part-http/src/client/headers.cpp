#include <kuv/part-http/headers.hpp>

#include <kuv/base/secret.hpp>

#include <algorithm>

namespace kuv::http {
namespace {

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Header& Header::operator=(const Header& other) {
    if (this != &other) {
        name = other.name;
        wipe_string(value);
        value = other.value;
    }
    return *this;
}

Header& Header::operator=(Header&& other) noexcept {
    if (this != &other) {
        name = std::move(other.name);
        wipe_string(value);
        value = std::move(other.value);
    }
    return *this;
}

// A moved-from value is wiped too: a short one leaves its bytes behind.
Header::~Header() { wipe_string(value); }

bool header_name_equals(std::string_view a, std::string_view b) noexcept {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::optional<std::string> header_value(const Headers& headers, std::string_view name) {
    const auto found = std::ranges::find_if(headers, [&](const Header& h) { return header_name_equals(h.name, name); });
    if (found == headers.end()) return std::nullopt;
    return found->value;
}

bool has_header(const Headers& headers, std::string_view name) noexcept {
    return std::ranges::any_of(headers, [&](const Header& h) { return header_name_equals(h.name, name); });
}

void remove_headers(Headers& headers, std::string_view name) {
    std::erase_if(headers, [&](const Header& h) { return header_name_equals(h.name, name); });
}

}  // namespace kuv::http
