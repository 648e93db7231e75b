// One planner per database file: two processes writing one database each
// show only their own changes, and each would overwrite what the other
// shows. The first holds an exclusive lock on a file beside the database
// while its store is open; a second is refused with AlreadyOpen and tells
// the user so. Two launches on one session bus never get here: the second
// hands over to the first.
#pragma once

#include <kuv/persistence/error.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace ostrel {

class DatabaseLock final {
public:
    // The lock on "<database>-lock", created when missing; the one this
    // process holds already, if any.
    static kuv::persistence::PersistResult<std::shared_ptr<const DatabaseLock>>
    take(const std::filesystem::path& database);

    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    ~DatabaseLock();

private:
    explicit DatabaseLock(int descriptor) : m_descriptor(descriptor) {}
    static kuv::persistence::PersistResult<std::shared_ptr<const DatabaseLock>> lock_file(const std::string& path);

    int m_descriptor;
};

} // namespace ostrel
