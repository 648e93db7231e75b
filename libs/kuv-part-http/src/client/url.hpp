// Absolute URLs as the client sends them: parsed into their parts and
// serialised back in normal form (lower-case scheme and host, default port
// dropped, dot segments removed, unsafe bytes percent-encoded).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::http {

struct Url {
    std::string scheme;  // lower-case
    std::string user_info;
    std::string host;  // lower-case; an IPv6 address keeps its brackets
    std::optional<std::uint16_t> port;  // none for the scheme's default
    std::string path;  // starts with "/"
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // None unless the text is an absolute URL with "//" and a valid authority.
    // Host names must be ASCII (no international names).
    static std::optional<Url> parse(std::string_view text);

    std::string serialize() const;
    // A reference (absolute, scheme-relative, absolute-path or relative) taken against this URL.
    std::optional<Url> resolve(std::string_view reference) const;
    // Scheme, "://", host and a port other than the scheme's default.
    std::string origin() const;
    // The host without the brackets of an IPv6 address.
    std::string_view bare_host() const;
    bool is_loopback() const;
};

}  // namespace kuv::http
