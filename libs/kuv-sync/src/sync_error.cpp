/*
 * Turns an error class into its enumerator's spelling through a constant table.
 */
#include <kuv/sync/sync_error.hpp>

#include <array>

namespace kuv::sync {

std::string_view sync_error_class_name(SyncErrorClass error_class) noexcept {
    // Indexed by enumerator value, so the order must follow SyncErrorClass: NotFound is 7 and
    // reads names[7].
    static constexpr std::array<std::string_view, 12> names = {
        "Unauthorized", "Forbidden", "OutOfSpace", "Unavailable", "TooLarge",  "Invalid",
        "NotCollection", "NotFound", "ProtocolFault", "LocalFault", "Unsettled", "Untrusted"};
    return names.at(static_cast<std::size_t>(error_class));
}

}  // namespace kuv::sync
