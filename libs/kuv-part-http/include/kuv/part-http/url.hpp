// URLs as the HTTP and WebDAV clients use them, parsed and serialised the way
// the WHATWG URL Standard treats special schemes ("http", "https", "ws",
// "wss", "ftp"): scheme and host in lower case, international host names in
// their ASCII form, IPv4 hosts in dotted decimal, IPv6 hosts compressed in
// brackets, default ports dropped, dot segments removed, path, query and
// fragment percent-encoded.
//
//   auto base = kuv::http::Url::parse("https://Example.org:443/dav/");
//   auto member = base->resolve("a%20b.json");
//   member->serialize();  // "https://example.org/dav/a%20b.json"
//
// Other schemes parse into an opaque URL: no host, everything after the
// scheme's ":" in `path` (controls and bytes above "~" percent-encoded), no
// relative reference resolves against it and its origin is "null".
//
// One URL type serves the HTTP client and the WebDAV layer, so cookie rules,
// request preparation, redirects and endpoint checks all read the same parts.
// GLib's GUri does not parse here: it neither percent-encodes as the URL
// Standard does nor canonicalises IPv4 and IPv6 hosts. Only international host
// names go through GLib (g_hostname_to_ascii).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::http {

struct Url {
    std::string scheme;  // lower-case
    std::string username;  // percent-encoded, empty when absent
    std::optional<std::string> password;  // percent-encoded; an empty password counts as absent
    std::string host;  // lower-case ASCII; an IPv6 address keeps its brackets
    std::optional<std::uint16_t> port;  // none for the scheme's default
    std::string path;  // percent-encoded; starts with "/" unless opaque
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    bool opaque = false;

    // None unless the text is an absolute URL; a special scheme needs
    // exactly "//" before a host that is not empty. Blanks and controls around the text are dropped, tabs
    // and line breaks inside it are removed.
    static std::optional<Url> parse(std::string_view text);

    // A reference (absolute, network-path, absolute-path, relative path,
    // query or fragment only) taken against this URL, cleaned as `parse`
    // cleans its text; none when it does not parse, or when it is relative
    // and this URL is opaque.
    std::optional<Url> resolve(std::string_view reference) const;

    std::string serialize() const;
    // Scheme, "://", host and a port other than the scheme's default; "null"
    // for an opaque URL.
    std::string origin() const;
    // The port, else the scheme's default port, else 0.
    std::uint16_t port_or_default() const;
    // The host without the brackets of an IPv6 address.
    std::string_view bare_host() const;
    // "localhost" (with or without a final dot), 127.0.0.0/8 or ::1.
    bool is_loopback() const;
    // A literal address of 127.0.0.0/8 or ::1; no name counts, since a name
    // is only as loopback as the resolver makes it.
    bool is_loopback_address() const;

    bool operator==(const Url&) const = default;
};

}  // namespace kuv::http
