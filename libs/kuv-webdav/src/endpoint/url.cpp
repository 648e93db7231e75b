/*
 * Parses absolute http and https URLs and relative references into scheme, user information, host,
 * port, path, query and fragment, and writes them back as text. Input is first cleaned of tabs and
 * line breaks, then UrlParser cuts it from left to right: scheme, authority, and finally the tail,
 * where dot segments are resolved. URLs with another scheme are kept opaque, with everything after
 * the colon as the path. Failures come back as an empty optional.
 */
#include <kuv/webdav/url.hpp>

#include "endpoint/host.hpp"
#include "endpoint/percent.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

namespace kuv::webdav {

using detail::EncodeSet;

// Stateless set of steps: absolute and reference are the entries, and both lead to with_authority
// or split_tail. It expects input without tabs and line breaks, which the Url functions remove.
class UrlParser final {
public:
    static std::optional<Url> absolute(std::string_view input) {
        auto scheme_end = scheme_length(input);
        if (!scheme_end) return std::nullopt;
        Url url;
        url.m_scheme = lower(input.substr(0, *scheme_end));
        auto rest = input.substr(*scheme_end + 1);
        // For other schemes the rest is stored unparsed, query and fragment marks included, so
        // text() can return it unchanged.
        if (!is_special(url.m_scheme)) {
            url.m_opaque = true;
            url.m_path = std::string(rest);
            return url;
        }
        while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
        return with_authority(std::move(url), rest);
    }

    // Works from the most specific form to the least: own scheme, empty, own authority, fragment
    // only, query only, then a path. Each form replaces its part of the base and what follows it.
    static std::optional<Url> reference(std::string_view input, const Url& base) {
        // A scheme makes the text absolute even when it equals the base's scheme. Without one, an
        // opaque base has no path to resolve against.
        if (scheme_length(input)) return absolute(input);
        if (base.m_opaque) return std::nullopt;
        Url url = base;
        url.m_fragment.reset();
        if (input.empty()) return url;
        if (input.size() >= 2 && is_slash(input[0]) && is_slash(input[1])) {
            // Starting from a fresh URL keeps the base's user information and port from passing to
            // the new host.
            Url fresh;
            fresh.m_scheme = base.m_scheme;
            input.remove_prefix(2);
            return with_authority(std::move(fresh), input);
        }
        if (input.front() == '#') {
            url.m_fragment = encoded(input.substr(1), EncodeSet::Fragment);
            return url;
        }
        // From here on the base's query is dropped; the fragment-only and empty forms above have
        // kept it.
        url.m_query.reset();
        std::vector<std::string> segments;
        if (input.front() == '?') {
            split_tail(url, input, nullptr);
            return url;
        }
        if (!is_slash(input.front())) {
            // A relative path replaces the base's last segment: base "/x/y" leaves "x", so "a"
            // gives "/x/a", while base "/x/" splits into "x" and "" and gives the same. A path
            // with a leading slash starts from an empty list.
            segments = split_encoded_path(base.m_path);
            if (!segments.empty()) segments.pop_back();
        }
        split_tail(url, input, &segments);
        return url;
    }

private:
    static bool is_special(std::string_view scheme) { return scheme == "http" || scheme == "https"; }
    static bool is_slash(char c) { return c == '/' || c == '\\'; }
    static bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // Changes ASCII letters only, so the result does not depend on the locale.
    static std::string lower(std::string_view text) {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
        return out;
    }

    static std::string encoded(std::string_view text, EncodeSet set) {
        std::string out;
        detail::percent_encode(out, text, set);
        return out;
    }

    // The position of the ":" that ends a scheme, none when the text has none.
    static std::optional<std::size_t> scheme_length(std::string_view input) {
        // A scheme starts with a letter and ends at the first ":". Another character on the way,
        // such as the "/" in "a/b:c", means there is none.
        if (input.empty() || !is_alpha(input.front())) return std::nullopt;
        for (std::size_t i = 1; i < input.size(); ++i) {
            char c = input[i];
            if (c == ':') return i;
            if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
        }
        return std::nullopt;
    }

    static std::optional<Url> with_authority(Url url, std::string_view rest) {
        auto end = rest.find_first_of("/\\?#");
        auto authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        // The last "@" divides user information from host: in "a@b@host" the user name is "a@b",
        // encoded, and the host is "host".
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            auto userinfo = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            // The first colon ends the user name, so a password may itself contain colons. An
            // empty password, as in "user:@host", counts as none.
            auto colon = userinfo.find(':');
            url.m_username = encoded(userinfo.substr(0, colon), EncodeSet::Userinfo);
            if (colon != std::string_view::npos) {
                auto password = encoded(userinfo.substr(colon + 1), EncodeSet::Userinfo);
                if (!password.empty()) url.m_password = std::move(password);
            }
        }
        auto host_end = authority.size();
        // Colons inside an IPv6 literal are not port separators. In "[::1]:8443" the last colon
        // stands after "]" and starts the port; in "[::1]" it stands before it, so there is no
        // port.
        if (auto colon = authority.rfind(':'); colon != std::string_view::npos &&
                                               (authority.find(']') == std::string_view::npos ||
                                                colon > authority.find(']'))) {
            auto port = parse_port(authority.substr(colon + 1), url.m_scheme);
            if (!port) return std::nullopt;
            url.m_port = *port;
            host_end = colon;
        }
        auto host = detail::parse_host(authority.substr(0, host_end));
        if (!host) return std::nullopt;
        url.m_host = std::move(*host);
        std::vector<std::string> segments;
        split_tail(url, rest, &segments);
        return url;
    }

    // Outer optional: failure; inner: no port (empty or the default).
    static std::optional<std::optional<std::uint16_t>> parse_port(std::string_view text, std::string_view scheme) {
        if (text.empty()) return std::optional<std::uint16_t>{};
        std::uint32_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            // Checking after each digit keeps the value at 65535 or below before the next
            // multiplication, so a long run of digits cannot overflow.
            if (value > 65535) return std::nullopt;
        }
        std::uint32_t default_port = scheme == "https" ? 443 : 80;
        if (value == default_port) return std::optional<std::uint16_t>{};
        return std::optional<std::uint16_t>{static_cast<std::uint16_t>(value)};
    }

    // Path, query and fragment after the authority; `segments` holds the base
    // path's directory for a relative path, and is null when only the query
    // and fragment change.
    static void split_tail(Url& url, std::string_view rest, std::vector<std::string>* segments) {
        // The fragment is cut off first because a "?" after "#" belongs to it: "a#b?c" has
        // fragment "b?c" and no query.
        auto hash = rest.find('#');
        if (hash != std::string_view::npos) {
            url.m_fragment = encoded(rest.substr(hash + 1), EncodeSet::Fragment);
            rest = rest.substr(0, hash);
        }
        auto question = rest.find('?');
        if (question != std::string_view::npos) {
            // An empty query is still present: "a?" stores an empty string, not an empty optional,
            // and text() writes the "?" again.
            url.m_query = encoded(rest.substr(question + 1), EncodeSet::Query);
            rest = rest.substr(0, question);
        }
        if (segments == nullptr) return;
        append_path(*segments, rest);
        url.m_path.clear();
        // An empty last segment yields the closing slash: "dav" and "" become "/dav/".
        for (const auto& segment : *segments) url.m_path += "/" + segment;
        if (url.m_path.empty()) url.m_path = "/";
    }

    // Counts dots, taking "%2e" in either case as one, so ".%2E" is a double-dot segment. Anything
    // else in the segment makes it an ordinary one.
    static bool is_dot(std::string_view segment, bool two) {
        auto rest = segment;
        int dots = 0;
        while (!rest.empty()) {
            if (rest.front() == '.') {
                rest.remove_prefix(1);
            } else if (rest.size() >= 3 && rest[0] == '%' && rest[1] == '2' && (rest[2] == 'e' || rest[2] == 'E')) {
                rest.remove_prefix(3);
            } else {
                return false;
            }
            ++dots;
        }
        return dots == (two ? 2 : 1);
    }

    // Adds the path to the segments already there, resolving dots on the way: with "x" in the
    // list, "../a/./b" leaves "a", "b".
    static void append_path(std::vector<std::string>& segments, std::string_view path) {
        if (!path.empty() && is_slash(path.front())) path.remove_prefix(1);
        while (true) {
            auto end = path.find_first_of("/\\");
            auto segment = path.substr(0, end);
            bool last = end == std::string_view::npos;
            if (is_dot(segment, true)) {
                // At the root there is nothing left to remove, so surplus ".." segments have no
                // effect.
                if (!segments.empty()) segments.pop_back();
                // A dot segment at the end names a directory, so an empty segment is added for the
                // closing slash: "/a/b/.." becomes "/a/".
                if (last) segments.emplace_back();
            } else if (is_dot(segment, false)) {
                if (last) segments.emplace_back();
            } else {
                segments.push_back(encoded(segment, EncodeSet::Path));
            }
            if (last) return;
            path.remove_prefix(end + 1);
        }
    }

    // Reverses the joining in split_tail: "/a/b/" gives "a", "b", "". Looking for "/" alone is
    // enough, as parsing has already turned backslash separators into slashes.
    static std::vector<std::string> split_encoded_path(std::string_view path) {
        std::vector<std::string> segments;
        if (path.empty()) return segments;
        path.remove_prefix(1);
        while (true) {
            auto end = path.find('/');
            segments.emplace_back(path.substr(0, end));
            if (end == std::string_view::npos) return segments;
            path.remove_prefix(end + 1);
        }
    }
};

// Returns nothing when the scheme is missing or the host or port is rejected.
std::optional<Url> Url::parse(std::string_view text) {
    // Leading and trailing C0 controls and spaces are dropped; tabs and line
    // breaks inside are removed.
    auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
    std::string cleaned;
    std::copy_if(text.begin(), text.end(), std::back_inserter(cleaned),
                 [](char c) { return c != '\t' && c != '\n' && c != '\r'; });
    return UrlParser::absolute(cleaned);
}

// Unlike parse, this leaves spaces at both ends in place, so the reference should arrive trimmed.
std::optional<Url> Url::parse_reference(std::string_view reference, const Url& base) {
    std::string cleaned;
    std::copy_if(reference.begin(), reference.end(), std::back_inserter(cleaned),
                 [](char c) { return c != '\t' && c != '\n' && c != '\r'; });
    return UrlParser::reference(cleaned, base);
}

// User information is left out, and a default port is already gone, so two origins can be compared
// as plain strings.
std::optional<std::string> Url::origin() const {
    if (m_opaque) return std::nullopt;
    if (m_port) return fmt::format("{}://{}:{}", m_scheme, m_host, *m_port);
    return fmt::format("{}://{}", m_scheme, m_host);
}

std::string Url::text() const {
    if (m_opaque) return m_scheme + ":" + m_path;
    std::string out = m_scheme + "://";
    if (!m_username.empty() || m_password) {
        out += m_username;
        if (m_password) out += ":" + *m_password;
        out += '@';
    }
    out += m_host;
    if (m_port) out += fmt::format(":{}", *m_port);
    out += m_path;
    if (m_query) out += "?" + *m_query;
    if (m_fragment) out += "#" + *m_fragment;
    return out;
}

}  // namespace kuv::webdav
