/*
 * Asks the system whether the folder and then the database file can be written, and reports the
 * first denial with its errno and path.
 */
#include "store_private.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ostrel::detail {

using kuv::persistence::PersistenceError;
using kuv::persistence::PersistenceErrorKind;

PersistResult<void> require_write_access(const std::filesystem::path& database) {
    // A bare file name has an empty parent path, which stands for the current folder.
    const std::filesystem::path folder = database.has_parent_path() ? database.parent_path() : ".";
    // Making files in a folder takes search permission as well as write.
    const std::pair<const std::filesystem::path*, int> needed[] = {{&folder, W_OK | X_OK}, {&database, W_OK}};
    for (const auto& [path, mode] : needed) {
        if (::access(path->c_str(), mode) == 0) continue;
        // Copied at once, before a later call can change errno.
        const int error = errno;
        // Anything else (a database not made yet, above all) is for the opening to meet.
        if (error != EACCES && error != EPERM && error != EROFS) continue;
        return std::unexpected(PersistenceError{PersistenceErrorKind::Driver,
                                                fmt::format("cannot write {}: {}", path->string(), std::strerror(error)),
                                                std::error_code(error, std::generic_category()), *path});
    }
    return {};
}

} // namespace ostrel::detail
