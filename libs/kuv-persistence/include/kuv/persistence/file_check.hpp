// Whether a database file is intact, asked before anything opens it for
// writing, so that a damaged file is refused exactly as it is rather than
// written to:
//
//   if (auto intact = check_database_file(path); !intact) show(intact.error());  // is_damaged(...)
//
// SQLite's quick check reads every page of the file (a few milliseconds for
// each thousand planner items). It runs on a read-only connection, which
// never writes the file, and never moves a write-ahead log into it.
#pragma once

#include <kuv/persistence/error.hpp>

#include <filesystem>

namespace kuv::persistence {

// Nothing when the file is intact, or when it cannot be checked at all (it
// does not exist, is not a regular file, cannot be opened or is busy): the
// opening that follows reports those. A failure with DatabaseFault::Damaged,
// naming the file, when SQLite finds it damaged or not a database.
PersistResult<void> check_database_file(const std::filesystem::path& file);

} // namespace kuv::persistence
