/*
 * Parses absolute URLs into normalised parts, joins them back into text and resolves references
 * against a base. Parsing cuts scheme and authority off the front, then fragment and query off the
 * end, so that the path remains. Resolving only picks which parts of the base to keep, builds a
 * full text and parses it, so a resolved URL passes the same checks and gets the same normal form.
 * This relies on percent-encoding leaving its own output unchanged.
 */
#include "url.hpp"

#include "ascii_case.hpp"

#include <fmt/format.h>

#include <arpa/inet.h>

#include <charconv>
#include <vector>

namespace kuv::http {

namespace {

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return std::nullopt;
}

// Bytes a URL may not carry as they are: controls, blanks, non-ASCII and the
// characters that delimit URLs in text.
std::string percent_encoded(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed.
        const auto byte = static_cast<unsigned char>(c);
        // '%' is left alone, so escapes already present are not encoded twice; a space becomes
        // %20.
        if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}')
            encoded += fmt::format("%{:02X}", byte);
        else
            encoded += c;
    }
    return encoded;
}

// Needs a path that starts with "/", since the scan begins just behind it. For "/a/b/../c" it
// keeps a and b, drops b again, keeps c and gives "/a/c". A ".." with nothing left to drop is
// ignored.
std::string without_dot_segments(std::string_view path) {
    std::vector<std::string_view> kept;
    std::size_t start = 1;
    for (;;) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        const bool last = end == path.size();
        if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
            // A final dot segment stands for a directory, so an empty segment keeps the trailing
            // slash: "/a/b/.." becomes "/a/".
            if (last) kept.emplace_back();
        } else if (segment == ".") {
            if (last) kept.emplace_back();
        } else {
            kept.push_back(segment);
        }
        if (last) break;
        start = end + 1;
    }
    std::string normal;
    for (const auto segment : kept) fmt::format_to(std::back_inserter(normal), "/{}", segment);
    return normal.empty() ? "/" : normal;
}

bool is_valid_host(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // Also refuses a lone "[", so a bracketed host has at least the two characters that
        // bare_host takes off.
        if (host.back() != ']') return false;
        in6_addr address{};
        return ::inet_pton(AF_INET6, std::string(host.substr(1, host.size() - 2)).c_str(), &address) == 1;
    }
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return false;
        // The colon in this list refuses an IPv6 address written without brackets.
        if (std::string_view("#%/:<>?@[\\]^|\"").find(c) != std::string_view::npos) return false;
    }
    return true;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    const std::size_t colon = text.find(':');
    // The colon tests must come first: empty text has no colon, so front() is not reached for it.
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    for (const char c : text.substr(0, colon))
        if (!is_scheme_char(c)) return std::nullopt;
    Url url;
    url.scheme = ascii_lowercase(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);

    const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authority_end);
    rest.remove_prefix(authority_end);
    // The last '@' is the separator, so the user info may contain one itself.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        url.user_info = percent_encoded(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    const std::size_t bracket = authority.rfind(']');
    const std::size_t port_colon = authority.rfind(':');
    // Only a colon behind the closing bracket starts a port: "[::1]:8080" has one, "[::1]" does
    // not.
    if (port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
        const std::string_view digits = authority.substr(port_colon + 1);
        authority = authority.substr(0, port_colon);
        // A bare trailing colon, as in "host:", counts as no port.
        if (!digits.empty()) {
            std::uint16_t port = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
            // Refuses values above 65535 and digits followed by anything else, such as "80a".
            if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
            // A scheme without a default compares against an empty optional, which equals no port,
            // so the given one is kept.
            if (port != default_port(url.scheme)) url.port = port;
        }
    }
    url.host = ascii_lowercase(authority);
    if (!is_valid_host(url.host)) return std::nullopt;

    // The fragment comes off before the query because it may contain '?': "/a#b?c" has the
    // fragment "b?c" and no query.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = percent_encoded(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    // A lone "?" gives an empty query rather than none, so serialize writes the "?" back.
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        url.query = percent_encoded(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    url.path = without_dot_segments(rest.empty() ? "/" : percent_encoded(rest));
    return url;
}

std::string Url::serialize() const {
    std::string text = fmt::format("{}://", scheme);
    if (!user_info.empty()) fmt::format_to(std::back_inserter(text), "{}@", user_info);
    text += host;
    if (port) fmt::format_to(std::back_inserter(text), ":{}", *port);
    text += path;
    if (query) fmt::format_to(std::back_inserter(text), "?{}", *query);
    if (fragment) fmt::format_to(std::back_inserter(text), "#{}", *fragment);
    return text;
}

std::string Url::origin() const {
    return port ? fmt::format("{}://{}:{}", scheme, host, *port) : fmt::format("{}://{}", scheme, host);
}

std::optional<Url> Url::resolve(std::string_view reference) const {
    const std::size_t colon = reference.find(':');
    // A colon marks an absolute reference only when it precedes any '/', '?' or '#': "a/b:c" stays
    // relative.
    if (colon != std::string_view::npos && colon < reference.find_first_of("/?#")) return parse(reference);
    if (reference.starts_with("//")) return parse(fmt::format("{}:{}", scheme, reference));
    std::string base = origin();
    // origin() leaves the user info out, so it is put back behind "://", the three characters
    // skipped here.
    if (!user_info.empty()) base = fmt::format("{}://{}@{}", scheme, user_info, base.substr(scheme.size() + 3));
    if (reference.starts_with('/')) return parse(base + std::string(reference));
    // Such a reference stays on the same document: path and query are kept, the old fragment is
    // dropped.
    if (reference.empty() || reference.starts_with('#'))
        return parse(fmt::format("{}{}{}{}", base, path, query ? "?" : "", query.value_or("")) + std::string(reference));
    if (reference.starts_with('?')) return parse(base + path + std::string(reference));
    // The reference replaces what follows the last slash: "../c" against "/a/b" makes "/a/../c",
    // which parse reduces to "/c".
    return parse(base + path.substr(0, path.rfind('/') + 1) + std::string(reference));
}

// The view points into `host`, so it is valid only while that string lives unchanged.
std::string_view Url::bare_host() const {
    std::string_view bare = host;
    if (bare.starts_with('[')) bare = bare.substr(1, bare.size() - 2);
    return bare;
}

bool Url::is_loopback() const {
    std::string_view name = bare_host();
    while (name.ends_with('.')) name.remove_suffix(1);
    if (name == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, std::string(name).c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, std::string(name).c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace kuv::http
