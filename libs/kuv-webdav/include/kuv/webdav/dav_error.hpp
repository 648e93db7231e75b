// The error of the WebDAV layer: one of thirteen kinds, displayed as its code
// ("dav.status"), with the data a caller needs to decide what happened.
//
//   DavError error(dav_error::Status{.status = 404, .outcome = DavOutcome::NotSent});
//   error.code();  // "dav.status"
#pragma once

#include <kuv/base/one_of.hpp>
#include <kuv/part-http/error.hpp>
#include <kuv/webdav/multistatus.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kuv::webdav {

// The network state of a client.
enum class NetworkState : std::uint8_t { Available = 0, Offline = 1, Constrained = 2, Expensive = 3 };

// Whether a refused request may have changed anything on the server.
enum class DavOutcome : std::uint8_t { NotSent = 0, MayHaveApplied = 1, MultiStatus = 2 };

std::string_view network_state_name(NetworkState state) noexcept;
std::string_view dav_outcome_name(DavOutcome outcome) noexcept;

namespace dav_error {
struct InvalidEndpoint {
    bool operator==(const InvalidEndpoint&) const = default;
};
struct InvalidPath {
    bool operator==(const InvalidPath&) const = default;
};
struct UnsafeHref {
    bool operator==(const UnsafeHref&) const = default;
};
struct InvalidEntityTag {
    bool operator==(const InvalidEntityTag&) const = default;
};
struct Xml {
    bool operator==(const Xml&) const = default;
};
struct Limit {
    bool operator==(const Limit&) const = default;
};
struct LocalIo {
    std::error_code error;
    bool operator==(const LocalIo&) const = default;
};
struct Deferred {
    NetworkState state = NetworkState::Available;
    bool operator==(const Deferred&) const = default;
};
struct Transport {
    http::Error source;
    DavOutcome outcome = DavOutcome::NotSent;
    bool operator==(const Transport&) const = default;
};
struct Status {
    std::uint16_t status = 0;
    std::optional<std::chrono::nanoseconds> retry_after;
    DavOutcome outcome = DavOutcome::NotSent;
    bool operator==(const Status&) const = default;
};
struct Redirect {
    std::uint16_t status = 0;
    DavOutcome outcome = DavOutcome::NotSent;
    bool operator==(const Redirect&) const = default;
};
struct Partial {
    webdav::MultiStatus multistatus;
    bool operator==(const Partial&) const = default;
};
struct Protocol {
    bool operator==(const Protocol&) const = default;
};
}  // namespace dav_error

// The kind's number (`tag()`) runs from 0 (InvalidEndpoint) to 12 (Protocol).
class DavError final
    : public OneOf<dav_error::InvalidEndpoint, dav_error::InvalidPath, dav_error::UnsafeHref,
                   dav_error::InvalidEntityTag, dav_error::Xml, dav_error::Limit, dav_error::LocalIo,
                   dav_error::Deferred, dav_error::Transport, dav_error::Status, dav_error::Redirect,
                   dav_error::Partial, dav_error::Protocol> {
public:
    using OneOf::OneOf;

    // The status of a `Status` error, none for every other kind.
    std::optional<std::uint16_t> status() const noexcept;

    // The display text: the kind's code and nothing else.
    std::string_view code() const noexcept;
    // The kind's name with its fields ("Status { status: 404, retry_after: None, outcome: NotSent }").
    std::string debug_string() const;
};

}  // namespace kuv::webdav

template <>
struct fmt::formatter<kuv::webdav::DavError> : fmt::formatter<std::string_view> {
    auto format(const kuv::webdav::DavError& error, format_context& context) const {
        return fmt::formatter<std::string_view>::format(error.code(), context);
    }
};
