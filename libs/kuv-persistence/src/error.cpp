/*
 * Gives persistence errors their text and ties database faults to std::error_code through their
 * own category, so that a damaged file is recognised by code and not by message.
 */
#include <kuv/persistence/error.hpp>

#include <array>

namespace kuv::persistence {

std::string_view kind_name(PersistenceErrorKind kind) {
    // Indexed by the numeric value of the kind, so the order must follow the enumerators; at()
    // throws for a value of 11 or more.
    static constexpr std::array<std::string_view, 11> names = {
        "Closed", "Busy", "Cancelled", "Panicked", "CommittedRefreshFailed", "Driver",
        "Schema", "BadKey", "Decode", "Unsupported", "Deny"};
    return names.at(static_cast<std::size_t>(kind));
}

std::string PersistenceError::to_string() const {
    std::string text(kind_name(kind));
    text += ": ";
    text += message;
    return text;
}

namespace {

class DatabaseFaultCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "kuv_persistence"; }
    std::string message(int value) const override {
        return value == static_cast<int>(DatabaseFault::Damaged) ? "the database file is damaged" : "unknown fault";
    }
};

} // namespace

const std::error_category& database_fault_category() {
    // Error categories compare by address, so is_damaged relies on this being the one instance.
    static const DatabaseFaultCategory category;
    return category;
}

std::error_code make_error_code(DatabaseFault fault) { return {static_cast<int>(fault), database_fault_category()}; }

bool is_damaged(const PersistenceError& error) { return error.code == DatabaseFault::Damaged; }

} // namespace kuv::persistence
