// The remote store's error: a coarse class that the sync engine branches on,
// the delay the server asked for, and the implementation's precise error.
//
//   SyncError error{.class_ = SyncErrorClass::NotCollection};
//   if (const auto* dav = error.source.get<webdav::DavError>()) ...
#pragma once

#include <kuv/base/any_value.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kuv::sync {

enum class SyncErrorClass : std::uint8_t {
    Unauthorized = 0,   // the server refused the credentials (401)
    Forbidden = 1,      // the server refused access (403)
    OutOfSpace = 2,     // no room left, on the server (507) or the local disk or quota
    Unavailable = 3,    // may pass: network, restricted network, 423, 429, 5xx
    TooLarge = 4,       // a size limit was passed
    Invalid = 5,        // an endpoint, path, href or entity tag is not acceptable
    NotCollection = 6,  // no usable collection where one is needed
    NotFound = 7,       // 404 where absence is not a result
    ProtocolFault = 8,  // an answer that does not fit the protocol
    LocalFault = 9,     // any other local I/O failure
    Unsettled = 10,     // a file the server tags only weakly, as some do for a moment after a write
    Untrusted = 11,     // the server's certificate or TLS handshake could not be trusted
};

std::string_view sync_error_class_name(SyncErrorClass error_class) noexcept;

struct SyncError {
    std::optional<std::chrono::nanoseconds> retry_after;
    // The precise error (a `webdav::DavError` or a `std::error_code` for the
    // WebDAV store); empty for errors the store or the engine make themselves.
    AnyValue source;
    SyncErrorClass class_ = SyncErrorClass::ProtocolFault;

    static SyncError of_class(SyncErrorClass error_class) {
        SyncError error;
        error.class_ = error_class;
        return error;
    }
};

}  // namespace kuv::sync
