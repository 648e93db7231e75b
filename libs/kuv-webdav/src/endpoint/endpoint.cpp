/*
 * Decides which server addresses and references are acceptable and writes their paths in one
 * uniform spelling. An address goes through check_reference as raw text, then the URL parser, then
 * normalize_path; the raw check must come first because the parser resolves dot segments and turns
 * backslashes into separators, which would hide them. relative_path builds the encoded part that
 * request_url appends to an endpoint.
 */
#include <kuv/webdav/endpoint.hpp>

#include <kuv/base/utf8.hpp>

#include <vector>

namespace kuv::webdav {
namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Whether the text holds a control character, a reverse solidus or, when
// asked, a solidus; invalid UTF-8 counts as unsafe too.
bool has_forbidden(std::string_view text, bool solidus_forbidden) {
    // Steps by whole code points, not bytes, so the C1 range 0x80 to 0x9F is tested on characters
    // and not on UTF-8 continuation bytes.
    for (std::size_t offset = 0; offset < text.size();) {
        auto decoded = utf8::decode(text, offset);
        if (!decoded) return true;
        char32_t c = decoded->code_point;
        if (is_control(c) || c == U'\\' || (solidus_forbidden && c == U'/')) return true;
        offset += decoded->length;
    }
    return false;
}

// Gives at least one piece and keeps empty ones: "/a/" becomes "", "a", "". The pieces are views
// into the given text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    while (true) {
        auto end = text.find(separator);
        pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return pieces;
        text.remove_prefix(end + 1);
    }
}

bool is_dot_segment(std::string_view decoded) { return decoded == "." || decoded == ".."; }

DavError unsafe() { return dav_error::UnsafeHref{}; }

}  // namespace

std::expected<void, DavError> check_reference(std::string_view text) {
    if (!utf8::is_valid(text) || has_forbidden(text, false)) return std::unexpected(unsafe());
    auto before_query = text.substr(0, text.find_first_of("?#"));
    for (auto piece : split(before_query, '/')) {
        // Decoding first means "%2e%2E" is refused just like "..".
        auto decoded = http::percent_decode(piece);
        if (!utf8::is_valid(decoded) || is_dot_segment(decoded)) return std::unexpected(unsafe());
    }
    return {};
}

// Decodes and re-encodes each segment, so "%61" and "a" end up spelled alike. The pieces are views
// into url.path, so the new path is built aside and assigned last; on an error the URL is
// unchanged.
std::expected<void, DavError> normalize_path(http::Url& url) {
    if (url.opaque) return std::unexpected(unsafe());
    auto pieces = split(url.path, '/');
    std::vector<std::string> decoded_pieces;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        auto piece = pieces[i];
        // percent_decode copies a malformed "%" through, so "%2" and "%4G" have to be caught
        // before decoding.
        for (std::size_t at = piece.find('%'); at != std::string_view::npos; at = piece.find('%', at + 1)) {
            if (at + 2 >= piece.size() || !http::is_hex_digit(piece[at + 1]) || !http::is_hex_digit(piece[at + 2]))
                return std::unexpected(unsafe());
        }
        auto decoded = http::percent_decode(piece);
        // A solidus is refused here because "a%2Fb" would decode to text that looks like two
        // segments.
        if (!utf8::is_valid(decoded) || is_dot_segment(decoded) || has_forbidden(decoded, true))
            return std::unexpected(unsafe());
        // The empty piece in front of the path's first "/" is not a segment.
        if (i == 0 && url.path.starts_with('/')) continue;
        decoded_pieces.push_back(std::move(decoded));
    }
    std::string path = "/";
    for (const auto& piece : decoded_pieces) {
        if (path.size() > 1) path += '/';
        http::percent_encode(path, piece, http::PercentSet::Segment);
    }
    url.path = std::move(path);
    return {};
}

std::expected<Endpoint, DavError> parse_endpoint_with(std::string_view text, LoopbackHttp loopback) {
    if (auto checked = check_reference(text); !checked) return std::unexpected(checked.error());
    auto url = http::Url::parse(text);
    if (!url) return std::unexpected(DavError(dav_error::InvalidEndpoint{}));
    // The host is compared as text with these two addresses; a name such as localhost does not
    // match.
    bool is_loopback = url->host == "127.0.0.1" || url->host == "[::1]";
    bool scheme_allowed =
        url->scheme == "https" || (url->scheme == "http" && is_loopback && loopback == LoopbackHttp::Allowed);
    if (!scheme_allowed || url->host.empty() || !url->username.empty() || url->password || url->query || url->fragment)
        return std::unexpected(DavError(dav_error::InvalidEndpoint{}));
    if (auto normalized = normalize_path(*url); !normalized) return std::unexpected(normalized.error());
    // The closing slash lets request_url append a relative path directly, and makes the prefix
    // test in resolve_href stop at a segment boundary: "/dav/" does not match "/davx".
    if (!url->path.ends_with('/')) url->path += '/';
    return *url;
}

std::expected<Endpoint, DavError> parse_endpoint(std::string_view text) {
    return parse_endpoint_with(text, LoopbackHttp::Refused);
}

// Takes segments in plain, unencoded form and returns them without a leading slash: "a" and "b" as
// a collection give "a/b/".
std::expected<std::string, DavError> relative_path(std::span<const std::string_view> segments, PathKind kind) {
    std::string path;
    for (auto segment : segments) {
        if (segment.empty() || is_dot_segment(segment) || !utf8::is_valid(segment) || has_forbidden(segment, true))
            return std::unexpected(DavError(dav_error::InvalidPath{}));
        if (!path.empty()) path += '/';
        http::percent_encode(path, segment, http::PercentSet::Segment);
    }
    // Without segments the result stays empty and means the endpoint itself, whose path already
    // ends in a slash.
    if (kind == PathKind::Collection && !segments.empty()) path += '/';
    return path;
}

std::expected<std::string, DavError> relative_path(std::initializer_list<std::string_view> segments, PathKind kind) {
    return relative_path(std::span<const std::string_view>(segments.begin(), segments.size()), kind);
}

// Joins the two texts as they are, so the endpoint must end in "/" and the relative part must be
// encoded already.
std::string request_url(std::string_view endpoint_text, std::string_view relative) {
    std::string url(endpoint_text);
    url += relative;
    return url;
}

std::string_view without_trailing_slashes(std::string_view text) {
    while (text.ends_with('/')) text.remove_suffix(1);
    return text;
}

}  // namespace kuv::webdav
