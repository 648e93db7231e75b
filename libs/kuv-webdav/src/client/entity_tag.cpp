/*
 * Validates entity tags and turns preconditions into request headers. A parsed tag keeps its text
 * exactly as given, including the weak prefix, because that text is sent back to the server.
 */
#include <kuv/webdav/entity_tag.hpp>

namespace kuv::webdav {

std::expected<EntityTag, DavError> EntityTag::parse(std::string_view text) {
    auto invalid = [] { return std::unexpected(DavError(dav_error::InvalidEntityTag{})); };
    if (text.size() < 2) return invalid();
    std::string_view quoted = text.starts_with("W/") ? text.substr(2) : text;
    // The size test matters after the prefix is cut: `W/"` leaves a single quote, which would
    // otherwise count as both the opening and the closing one.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return invalid();
    for (char c : quoted.substr(1, quoted.size() - 2)) {
        // Read as unsigned so that bytes from 0x80 up compare as large values where char is
        // signed. Spaces, control characters, inner quotes and 0x7F are refused.
        auto byte = static_cast<unsigned char>(c);
        bool allowed = byte == 0x21 || (byte >= 0x23 && byte <= 0x7E) || byte >= 0x80;
        if (!allowed) return invalid();
    }
    return EntityTag(std::string(text));
}

std::expected<http::Headers, DavError> Precondition::headers() const {
    if (std::holds_alternative<Absent>(m_value)) return http::Headers{{"If-None-Match", "*"}};
    if (const auto* tag = std::get_if<EntityTag>(&m_value)) {
        // `If-Match` compares strongly, so a weak tag could never match; it is refused here
        // instead of being sent.
        if (tag->is_weak()) return std::unexpected(DavError(dav_error::InvalidEntityTag{}));
        return http::Headers{{"If-Match", tag->text()}};
    }
    return http::Headers{};
}

}  // namespace kuv::webdav
