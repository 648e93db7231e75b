// Absolute URLs of the "http" and "https" schemes, parsed and serialised the
// way the WHATWG URL Standard treats special schemes: scheme and host in lower
// case, IPv4 hosts in dotted decimal, IPv6 hosts compressed in brackets,
// default ports dropped, path, query and fragment percent-encoded.
//
//   auto base = kuv::webdav::Url::parse("https://Example.org:443/dav/");
//   auto member = kuv::webdav::Url::parse_reference("a%20b.json", *base);
//   member->text();  // "https://example.org/dav/a%20b.json"
//
// Other schemes parse into an opaque URL that has no host, cannot be a base
// and whose origin matches nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::webdav {

class Url final {
public:
    static std::optional<Url> parse(std::string_view text);
    // Resolves a reference (absolute, network-path, absolute-path, relative
    // path, query or fragment only) against `base`.
    static std::optional<Url> parse_reference(std::string_view reference, const Url& base);

    const std::string& scheme() const noexcept { return m_scheme; }
    const std::string& username() const noexcept { return m_username; }
    const std::optional<std::string>& password() const noexcept { return m_password; }
    const std::string& host() const noexcept { return m_host; }
    std::optional<std::uint16_t> port() const noexcept { return m_port; }
    // Percent-encoded; starts with "/" for URLs that can be a base.
    const std::string& path() const noexcept { return m_path; }
    const std::optional<std::string>& query() const noexcept { return m_query; }
    const std::optional<std::string>& fragment() const noexcept { return m_fragment; }

    bool can_be_base() const noexcept { return !m_opaque; }
    // "scheme://host[:port]", none for an opaque URL.
    std::optional<std::string> origin() const;
    std::string text() const;

    // Replaces the encoded path; the caller keeps it canonical.
    void set_path(std::string path) { m_path = std::move(path); }

    bool operator==(const Url&) const = default;

private:
    std::string m_scheme;
    std::string m_username;
    std::optional<std::string> m_password;
    std::string m_host;
    std::optional<std::uint16_t> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
    bool m_opaque = false;

    friend class UrlParser;
};

}  // namespace kuv::webdav
