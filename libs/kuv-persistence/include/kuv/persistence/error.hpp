// The persistence layer's failure value: every fallible operation returns its
// result or a PersistenceError.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace kuv::persistence {

enum class PersistenceErrorKind : std::uint8_t {
    Closed = 0,
    Busy = 1,
    Cancelled = 2,
    Panicked = 3,
    CommittedRefreshFailed = 4,
    Driver = 5,
    Schema = 6,
    BadKey = 7,
    Decode = 8,
    Unsupported = 9,
    Deny = 10,
};

// The kind's display name ("Driver", "Schema", ...).
std::string_view kind_name(PersistenceErrorKind kind);

struct PersistenceError {
    PersistenceErrorKind kind = PersistenceErrorKind::Driver;
    std::string message;
    // A failure named by a layer above, in that layer's own enumeration (the
    // planner store's failures): callers compare it with that enumeration
    // rather than reading the message. Empty for this layer's own errors.
    std::error_code code = {};

    // "{kind}: {message}"
    [[nodiscard]] std::string to_string() const;

    friend bool operator==(const PersistenceError&, const PersistenceError&) = default;
};

template <class T>
using PersistResult = std::expected<T, PersistenceError>;

inline std::unexpected<PersistenceError> fail(PersistenceErrorKind kind, std::string message) {
    return std::unexpected(PersistenceError{kind, std::move(message)});
}

} // namespace kuv::persistence
