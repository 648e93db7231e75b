/*
 * Parses absolute URLs and resolves references against a base, producing normalised parts. Both
 * entry points clean the text first. parse_absolute() reads the scheme and hands special schemes
 * to with_authority(), which takes credentials, port and host and leaves the rest to split_tail().
 * That cuts off fragment and query, and append_path() applies dot segments and encoding to the
 * path. resolve() joins this chain at the point where the reference starts to differ from its
 * base. Failures come back as an empty optional.
 */
#include <kuv/part-http/url.hpp>

#include "client/ascii_case.hpp"
#include "url/host.hpp"

#include <kuv/part-http/percent.hpp>

#include <algorithm>
#include <vector>

namespace kuv::http {
namespace {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// A scheme is special exactly when it has a default port, so adding one to default_port() also
// changes how its URLs are parsed.
bool is_special(std::string_view scheme) { return default_port(scheme).has_value(); }
bool is_slash(char c) { return c == '/' || c == '\\'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string encoded(std::string_view text, PercentSet set) {
    std::string out;
    percent_encode(out, text, set);
    return out;
}

// What the parser reads of a URL or a reference: blanks and controls around
// it dropped, tabs and line breaks inside it removed.
std::string cleaned(std::string_view text) {
    auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
    std::string cleaned;
    std::ranges::copy_if(text, std::back_inserter(cleaned), [](char c) { return c != '\t' && c != '\n' && c != '\r'; });
    return cleaned;
}

// The position of the ":" that ends a scheme, none when the text has none.
std::optional<std::size_t> scheme_length(std::string_view input) {
    if (input.empty() || !is_alpha(input.front())) return std::nullopt;
    for (std::size_t i = 1; i < input.size(); ++i) {
        const char c = input[i];
        if (c == ':') return i;
        if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return std::nullopt;
}

// Outer optional: failure; inner: no port (empty or the default).
std::optional<std::optional<std::uint16_t>> parse_port(std::string_view text, std::string_view scheme) {
    if (text.empty()) return std::optional<std::uint16_t>{};
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after every digit, so a long run of digits cannot overflow the value.
        if (value > 65535) return std::nullopt;
    }
    if (value == default_port(scheme)) return std::optional<std::uint16_t>{};
    return std::optional<std::uint16_t>{static_cast<std::uint16_t>(value)};
}

// "." or "..", also written with "%2e".
bool is_dot(std::string_view segment, int count) {
    int dots = 0;
    while (!segment.empty()) {
        if (segment.front() == '.') {
            segment.remove_prefix(1);
        } else if (segment.size() >= 3 && segment[0] == '%' && segment[1] == '2' &&
                   (segment[2] == 'e' || segment[2] == 'E')) {
            segment.remove_prefix(3);
        } else {
            return false;
        }
        ++dots;
    }
    // An empty segment has zero dots and so matches neither form; "a//b" keeps its empty segment.
    return dots == count;
}

// Adds to the segments already present, so ".." can climb into the base directory but not above
// the root. A final "." or ".." leaves an empty segment, which keeps the trailing slash: "/a/b/.."
// becomes "/a/".
void append_path(std::vector<std::string>& segments, std::string_view path) {
    if (!path.empty() && is_slash(path.front())) path.remove_prefix(1);
    while (true) {
        const auto end = path.find_first_of("/\\");
        const auto segment = path.substr(0, end);
        const bool last = end == std::string_view::npos;
        if (is_dot(segment, 2)) {
            if (!segments.empty()) segments.pop_back();
            if (last) segments.emplace_back();
        } else if (is_dot(segment, 1)) {
            if (last) segments.emplace_back();
        } else {
            segments.push_back(encoded(segment, PercentSet::Path));
        }
        if (last) return;
        path.remove_prefix(end + 1);
    }
}

// Splits a stored path without encoding it again. The leading slash is dropped first, so "/" gives
// one empty segment and "/a/b" gives "a" and "b".
std::vector<std::string> split_encoded_path(std::string_view path) {
    std::vector<std::string> segments;
    if (path.empty()) return segments;
    path.remove_prefix(1);
    while (true) {
        const auto end = path.find('/');
        segments.emplace_back(path.substr(0, end));
        if (end == std::string_view::npos) return segments;
        path.remove_prefix(end + 1);
    }
}

// Path, query and fragment after the authority; `segments` holds the base
// path's directory for a relative path, and is null when only the query and
// fragment change.
void split_tail(Url& url, std::string_view rest, std::vector<std::string>* segments) {
    // The fragment is cut off before the query is sought, since a "?" after the "#" belongs to the
    // fragment.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = encoded(rest.substr(hash + 1), PercentSet::Fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = encoded(rest.substr(question + 1), PercentSet::Query);
        rest = rest.substr(0, question);
    }
    if (segments == nullptr) return;
    append_path(*segments, rest);
    url.path.clear();
    for (const auto& segment : *segments) url.path += "/" + segment;
    if (url.path.empty()) url.path = "/";
}

std::optional<Url> with_authority(Url url, std::string_view rest) {
    const auto end = rest.find_first_of("/\\?#");
    auto authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    // The last "@" ends the credentials; any earlier one is part of them and is encoded as "%40".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        const auto userinfo = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        // Only the first colon separates name from password, so a password may contain more. An
        // empty password is stored as none.
        const auto colon = userinfo.find(':');
        url.username = encoded(userinfo.substr(0, colon), PercentSet::Userinfo);
        if (colon != std::string_view::npos) {
            auto password = encoded(userinfo.substr(colon + 1), PercentSet::Userinfo);
            if (!password.empty()) url.password = std::move(password);
        }
    }
    auto host_end = authority.size();
    const auto bracket = authority.find(']');
    // Colons inside the brackets of an IPv6 host are not port separators. In "[::1]:8080" the last
    // colon comes after the bracket and starts the port; in "[::1]" it comes before, so there is
    // none.
    if (const auto colon = authority.rfind(':');
        colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        const auto port = parse_port(authority.substr(colon + 1), url.scheme);
        if (!port) return std::nullopt;
        url.port = *port;
        host_end = colon;
    }
    auto host = detail::parse_host(authority.substr(0, host_end));
    if (!host) return std::nullopt;
    url.host = std::move(*host);
    std::vector<std::string> segments;
    split_tail(url, rest, &segments);
    return url;
}

std::optional<Url> parse_absolute(std::string_view input) {
    const auto scheme_end = scheme_length(input);
    if (!scheme_end) return std::nullopt;
    Url url;
    url.scheme = ascii_lowercase(input.substr(0, *scheme_end));
    auto rest = input.substr(*scheme_end + 1);
    // Other schemes, such as "mailto:", keep everything after the colon as one opaque path, with
    // no host, query or fragment split off.
    if (!is_special(url.scheme)) {
        url.opaque = true;
        url.path = encoded(rest, PercentSet::Opaque);
        return url;
    }
    // Exactly two slashes before the host: "https:/host" and "https:///host"
    // are typing slips more often than URLs, so they are refused.
    if (rest.size() < 2 || !is_slash(rest[0]) || !is_slash(rest[1])) return std::nullopt;
    return with_authority(std::move(url), rest.substr(2));
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) { return parse_absolute(cleaned(text)); }

std::optional<Url> Url::resolve(std::string_view reference) const {
    const std::string input = cleaned(reference);
    std::string_view rest = input;
    // A reference with its own scheme takes nothing from the base, even if the schemes are equal.
    if (scheme_length(rest)) return parse_absolute(rest);
    if (opaque) return std::nullopt;
    // Two leading slashes replace the whole authority, so only the scheme is inherited and the
    // base's credentials and port are not carried over.
    if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
        Url fresh;
        fresh.scheme = scheme;
        rest.remove_prefix(2);
        return with_authority(std::move(fresh), rest);
    }
    Url url = *this;
    // The base's fragment is never inherited. An empty reference therefore gives the base without
    // it, query kept.
    url.fragment.reset();
    if (rest.empty()) return url;
    if (rest.front() == '#') {
        url.fragment = encoded(rest.substr(1), PercentSet::Fragment);
        return url;
    }
    url.query.reset();
    if (rest.front() == '?') {
        // The null segments leave the base's path as it is.
        split_tail(url, rest, nullptr);
        return url;
    }
    std::vector<std::string> segments;
    // A relative path starts from the base's directory, so its last segment goes. With base path
    // "/a/b/c" and reference "../d", "c" is dropped here, ".." removes "b", and the result is
    // "/a/d". A leading slash starts from the root instead.
    if (!is_slash(rest.front())) {
        segments = split_encoded_path(path);
        if (!segments.empty()) segments.pop_back();
    }
    split_tail(url, rest, &segments);
    return url;
}

// Gives 0 when the URL has no port and its scheme has no default.
std::uint16_t Url::port_or_default() const { return port.value_or(default_port(scheme).value_or(0)); }

}  // namespace kuv::http
