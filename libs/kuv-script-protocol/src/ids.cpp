#include <kuv/script-protocol/ids.hpp>

#include <kuv/base/utf8.hpp>

#include <fmt/format.h>

#include <optional>

namespace kuv::script::ids {

namespace {

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int upper_hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> check_key(std::string_view key) {
    constexpr const char* noncanonical = "noncanonical element key; use percent-encoded UTF-8";
    std::string decoded;
    for (std::size_t i = 0; i < key.size();) {
        auto c = static_cast<unsigned char>(key[i]);
        if (is_unreserved(c)) {
            decoded.push_back(key[i]);
            ++i;
            continue;
        }
        if (c != '%' || key.size() - i < 3) return noncanonical;
        int high = upper_hex_value(key[i + 1]);
        int low = upper_hex_value(key[i + 2]);
        if (high < 0 || low < 0) return "element key escapes require uppercase hexadecimal";
        auto byte = static_cast<unsigned char>(high * 16 + low);
        if (is_unreserved(byte)) return "unnecessary element key escape";
        decoded.push_back(static_cast<char>(byte));
        i += 3;
    }
    if (!utf8::is_valid(decoded)) return "element key is not UTF-8";
    return std::nullopt;
}

} // namespace

std::expected<const ElementEntry*, std::string> validate_element_id(std::span<const ElementEntry> families,
                                                                     std::string_view id) {
    // The base name ends at the separator, when there is one.
    const std::string_view name = element_id_base_name(id);
    const bool keyed = name.size() < id.size();
    const ElementKind shape = keyed ? ElementKind::Keyed : ElementKind::Static;
    const ElementEntry* family = nullptr;
    for (const auto& candidate : families) {
        if (candidate.name == name) {
            family = &candidate;
            break;
        }
    }
    if (!family) return std::unexpected(fmt::format("undeclared element ID {}", name));
    if (family->kind != shape) return std::unexpected(fmt::format("element ID {} has wrong static/keyed shape", id));
    if (keyed) {
        if (auto refusal = check_key(id.substr(name.size() + 1))) return std::unexpected(*refusal);
    }
    return family;
}

} // namespace kuv::script::ids
