/*
 * Looks up a problem's catalog key in a constant table indexed by enumerator value.
 */
#include <kuv/sync/sync_problem.hpp>

#include <array>

namespace kuv::sync {

std::string_view sync_problem_message_key(SyncProblem problem) noexcept {
    static constexpr std::array<std::string_view, 9> keys = {
        "storage_failed", "sync_invalid",     "sync_access",  "sync_network",    "sync_quota",
        "sync_server",    "sync_credentials", "sync_pending", "sync_certificate"};
    // A value past 8 makes at() throw, which noexcept turns into std::terminate; a new enumerator
    // needs its key here.
    return keys.at(static_cast<std::size_t>(problem));
}

}  // namespace kuv::sync
