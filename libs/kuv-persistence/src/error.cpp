#include <kuv/persistence/error.hpp>

#include <array>

namespace kuv::persistence {

std::string_view kind_name(PersistenceErrorKind kind) {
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

} // namespace kuv::persistence
