// The problem shown to the user for a server, each with its message key in
// the application's catalog.
#pragma once

#include <cstdint>
#include <string_view>

namespace kuv::sync {

enum class SyncProblem : std::uint8_t {
    Storage = 0,
    Invalid = 1,
    Access = 2,
    Network = 3,
    Quota = 4,
    Server = 5,
    Credentials = 6,
    // Nothing failed, but some documents changed on the server a moment ago
    // and wait for the next pass.
    Pending = 7,
    // The server's certificate could not be verified: no retry mends that,
    // so it is not told as an unavailable server.
    Certificate = 8,
};

// "storage_failed", "sync_invalid", ... ("sync_credentials", "sync_pending", "sync_certificate").
std::string_view sync_problem_message_key(SyncProblem problem) noexcept;

}  // namespace kuv::sync
