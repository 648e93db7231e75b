// The error of the HTTP layer: one of twelve kinds, some with a payload, each
// with a fixed display text. The variant order is the kind's number.
//
//   http::Error error(http::error::Status{404});
//   error.to_string();  // "unexpected status 404"
#pragma once

#include <kuv/base/one_of.hpp>

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace kuv::http {

// Why a network may not be used; displayed by name.
enum class NetworkRestriction : std::uint8_t { Expensive = 0, Constrained = 1, Cellular = 2 };

std::string_view restriction_name(NetworkRestriction restriction) noexcept;

namespace error {
struct BadUrl {
    std::string text;
    bool operator==(const BadUrl&) const = default;
};
struct Timeout {
    bool operator==(const Timeout&) const = default;
};
struct Dns {
    bool operator==(const Dns&) const = default;
};
struct Connect {
    bool operator==(const Connect&) const = default;
};
struct NetworkRestricted {
    NetworkRestriction reason;
    bool operator==(const NetworkRestricted&) const = default;
};
struct Tls {
    std::string text;
    bool operator==(const Tls&) const = default;
};
struct Io {
    std::string text;
    bool operator==(const Io&) const = default;
};
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};
struct Unsupported {
    bool operator==(const Unsupported&) const = default;
};
struct TooManyRedirects {
    bool operator==(const TooManyRedirects&) const = default;
};
struct Status {
    std::uint16_t status;
    bool operator==(const Status&) const = default;
};
struct BodyTooLarge {
    std::uint64_t limit;
    bool operator==(const BodyTooLarge&) const = default;
};
}  // namespace error

// The kind's number (`tag()`) runs from 0 (BadUrl) to 11 (BodyTooLarge).
class Error final : public OneOf<error::BadUrl, error::Timeout, error::Dns, error::Connect, error::NetworkRestricted,
                                 error::Tls, error::Io, error::Cancelled, error::Unsupported, error::TooManyRedirects,
                                 error::Status, error::BodyTooLarge> {
public:
    using OneOf::OneOf;

    // The display text ("request timed out", "unexpected status 404", ...).
    std::string to_string() const;
    // The variant name with its payload ("BodyTooLarge { limit: 5 }").
    std::string debug_string() const;
};

}  // namespace kuv::http

template <>
struct fmt::formatter<kuv::http::Error> : fmt::formatter<std::string> {
    auto format(const kuv::http::Error& error, format_context& context) const {
        return fmt::formatter<std::string>::format(error.to_string(), context);
    }
};
