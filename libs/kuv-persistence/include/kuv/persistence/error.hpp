// The persistence layer's failure value: every fallible operation returns its
// result or a PersistenceError.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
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
    // rather than reading the message; this layer's own DatabaseFault, or
    // the system's error number, where the caller must tell the failure apart.
    std::error_code code = {};
    // The file or folder the failure is about, where the failing layer knows it.
    std::filesystem::path file = {};

    // "{kind}: {message}"
    [[nodiscard]] std::string to_string() const;

    friend bool operator==(const PersistenceError&, const PersistenceError&) = default;
};

// Faults of the database file itself, which SQLite reports.
enum class DatabaseFault : std::uint8_t {
    // SQLite found the file damaged (SQLITE_CORRUPT) or not a database at
    // all (SQLITE_NOTADB): nothing more may be written to it.
    Damaged = 1,
};

const std::error_category& database_fault_category();
std::error_code make_error_code(DatabaseFault fault);

// Whether SQLite found the database file of the failure damaged.
[[nodiscard]] bool is_damaged(const PersistenceError& error);

template <class T>
using PersistResult = std::expected<T, PersistenceError>;

inline std::unexpected<PersistenceError> fail(PersistenceErrorKind kind, std::string message) {
    return std::unexpected(PersistenceError{kind, std::move(message)});
}

} // namespace kuv::persistence

template <>
struct std::is_error_code_enum<kuv::persistence::DatabaseFault> : std::true_type {};
