/*
 * Parses a Set-Cookie value into a Cookie and decides whether a stored cookie belongs to a
 * request. parse_set_cookie splits off the name and value, collects the attributes one by one, and
 * only then settles domain, path and expiry, since these depend on the URL, the clock and each
 * other. A cookie that its host may not set is refused with nullopt. cookie_matches relies on what
 * parsing stored: lower-case domains and a path that is never empty.
 */
#include "ascii_case.hpp"

#include <kuv/base/utf8.hpp>
#include <kuv/part-http/cookie_jar.hpp>
#include <kuv/part-http/http_date.hpp>
#include <kuv/part-http/public_suffix.hpp>

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace kuv::http {

namespace {

std::string trimmed(std::string_view text) {
    // Header values may hold broken UTF-8; trim only what is valid.
    if (!kuv::utf8::is_valid(text)) {
        const auto first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos) return {};
        return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
    }
    return std::string(kuv::utf8::trim(text));
}

bool is_address_literal(std::string_view host) {
    // A colon or opening bracket marks IPv6; dotted IPv4 is left to inet_pton, which needs a
    // NUL-terminated copy.
    if (host.find(':') != std::string_view::npos || host.starts_with('[')) return true;
    in_addr address{};
    return ::inet_pton(AF_INET, std::string(host).c_str(), &address) == 1;
}

std::string default_path(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // The path up to its last slash: "/a/b" gives "/a", while "/a" and an empty path give "/".
    if (slash == std::string_view::npos || slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::optional<std::int64_t> max_age_of(std::string_view text) {
    // from_chars takes a minus but no plus, so one plus is removed here and "++5" is refused.
    // Trailing characters or a number beyond 64 bits give nullopt, as if Max-Age were absent.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.starts_with('+')) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text == "-") return std::nullopt;
    return value;
}

std::optional<std::chrono::sys_seconds> expires_of(std::string value) {
    // The text is tried as it stands first; only if that fails are hyphens, as in "06-Nov", turned
    // into spaces for a second try.
    if (auto date = parse_http_date(value)) return date;
    std::ranges::replace(value, '-', ' ');
    return parse_http_date(value);
}

struct Attributes {
    std::optional<std::string> path;
    std::optional<std::string> domain;
    std::optional<std::int64_t> max_age;
    std::optional<std::chrono::sys_seconds> expires;
    bool secure = false;
    bool http_only = false;
};

// Called in the order of the header, so a later attribute overrides an earlier one; a Path without
// a leading slash or an empty Domain leaves the earlier value. Unknown names are ignored.
void apply_attribute(Attributes& attributes, std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string name = ascii_lowercase(trimmed(text.substr(0, equals)));
    const std::string value = equals == std::string_view::npos ? std::string() : trimmed(text.substr(equals + 1));
    if (name == "path") {
        if (value.starts_with('/')) attributes.path = value;
    } else if (name == "domain") {
        // Leading dots are dropped: ".example.com" becomes "example.com". For a value of dots
        // alone the search finds nothing, and the clamp to the size leaves an empty string.
        std::string domain = ascii_lowercase(std::string_view(value).substr(std::min(value.find_first_not_of('.'), value.size())));
        if (!domain.empty()) attributes.domain = std::move(domain);
    } else if (name == "secure") {
        attributes.secure = true;
    } else if (name == "httponly") {
        attributes.http_only = true;
    } else if (name == "expires") {
        attributes.expires = expires_of(value);
    } else if (name == "max-age") {
        attributes.max_age = max_age_of(value);
    }
}

// True when `host` lies below `domain` by whole labels and is a name.
bool is_subdomain(std::string_view host, std::string_view domain) {
    // For "a.example.com" and "example.com" the character at 13 - 11 - 1 = 1 is the dot, so it
    // matches; "badexample.com" has a "d" there and does not. The size test comes first and keeps
    // that index in range. Equal names do not count as subdomains.
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.' &&
           !is_address_literal(host);
}

std::optional<WallTime> expiry(const Attributes& attributes, WallTime now) {
    // Max-Age wins over Expires. Zero or less gives the clock's epoch, a time long past, so the
    // cookie counts as expired at once.
    if (attributes.max_age) {
        if (*attributes.max_age <= 0) return WallTime{};
        const auto room = std::chrono::duration_cast<std::chrono::seconds>(WallTime::max() - now).count();
        // An age reaching beyond the clock's range would overflow the addition, so such a cookie
        // gets no expiry time.
        if (*attributes.max_age > room) return std::nullopt;
        return now + std::chrono::seconds(*attributes.max_age);
    }
    if (attributes.expires) return to_system_time(*attributes.expires);
    return std::nullopt;
}

}  // namespace

std::optional<Cookie> parse_set_cookie(const CookieUrl& url, std::string_view value, WallTime now) {
    const std::size_t semicolon = std::min(value.find(';'), value.size());
    const std::string_view pair = value.substr(0, semicolon);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    Cookie cookie;
    cookie.name = trimmed(pair.substr(0, equals));
    cookie.value = trimmed(pair.substr(equals + 1));
    if (cookie.name.empty() || !url.host) return std::nullopt;
    const std::string host = ascii_lowercase(*url.host);

    Attributes attributes;
    // start sits on a semicolon and end on the next one or the end of the text. In "id=7; Secure"
    // start is 4 and end 12, so the 7 characters of " Secure" are passed on.
    for (std::size_t start = semicolon; start < value.size();) {
        const std::size_t end = std::min(value.find(';', start + 1), value.size());
        apply_attribute(attributes, value.substr(start + 1, end - start - 1));
        start = end;
    }

    cookie.domain = host;
    if (const auto& domain = attributes.domain) {
        const bool public_suffix = psl::is_public_suffix(*domain);
        if (*domain != host) {
            if (public_suffix || !is_subdomain(host, *domain)) return std::nullopt;
        }
        // A host that is itself a public suffix keeps its cookie to itself
        // instead of handing it to every site below it.
        if (!public_suffix) {
            cookie.host_only = false;
            cookie.domain = *domain;
        }
    }
    cookie.path = attributes.path.value_or(default_path(url.path));
    cookie.expires = expiry(attributes, now);
    cookie.secure = attributes.secure;
    cookie.http_only = attributes.http_only;
    // A Secure cookie is accepted only from a secure URL.
    if (cookie.secure && !url.is_secure()) return std::nullopt;
    return cookie;
}

bool cookie_matches(const Cookie& cookie, WallTime now, bool secure, std::string_view host, std::string_view path) {
    if (cookie.expires && *cookie.expires <= now) return false;
    if (cookie.secure && !secure) return false;
    // Compared exactly, so the host must come in lower case like the stored domain. A host-only
    // cookie needs the very same host.
    if (host != cookie.domain && (cookie.host_only || !is_subdomain(host, cookie.domain))) return false;
    if (path == cookie.path) return true;
    // The prefix must end at a slash: "/a" covers "/a/b" but not "/ab". Equal paths have returned
    // above, so here path is longer than the prefix and the index is in range.
    return path.starts_with(cookie.path) && (cookie.path.ends_with('/') || path[cookie.path.size()] == '/');
}

}  // namespace kuv::http
