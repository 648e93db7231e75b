#include "store/database_lock.hpp"
#include "store_private.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ostrel {

using kuv::persistence::PersistenceErrorKind;

namespace {

// The locks this process holds, by lock file. A lock excludes other
// processes only: the planner opens its own database again on Retry while
// the attempt before may still hold it, and must not shut itself out.
struct HeldLocks {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<const DatabaseLock>> by_path;
};

HeldLocks& held_locks() {
    static HeldLocks held;
    return held;
}

} // namespace

PersistResult<std::shared_ptr<const DatabaseLock>> DatabaseLock::take(const std::filesystem::path& database) {
    std::error_code ignored;
    const std::string path = std::filesystem::weakly_canonical(database, ignored).string() + "-lock";
    HeldLocks& held = held_locks();
    const std::scoped_lock guard(held.lock);
    if (auto existing = held.by_path[path].lock()) return existing;
    auto taken = lock_file(path);
    if (taken) held.by_path[path] = *taken;
    return taken;
}

PersistResult<std::shared_ptr<const DatabaseLock>> DatabaseLock::lock_file(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return kuv::persistence::fail(PersistenceErrorKind::Driver,
                                      fmt::format("cannot open {}: {}", path, std::strerror(errno)));
    }
    // The lock belongs to the open file, so it ends with the process however
    // that ends: a planner killed leaves nothing that keeps the next one out.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK) return detail::store_error(StoreError::AlreadyOpen);
        return kuv::persistence::fail(PersistenceErrorKind::Driver,
                                      fmt::format("cannot lock {}: {}", path, std::strerror(error)));
    }
    return std::shared_ptr<const DatabaseLock>(new DatabaseLock(descriptor));
}

DatabaseLock::~DatabaseLock() { ::close(m_descriptor); }

} // namespace ostrel
