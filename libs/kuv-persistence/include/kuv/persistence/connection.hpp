// Opening a SQLite connection behind the Driver interface: busy timeout,
// foreign keys, write-ahead log for files, the case-folding SQL function
// kuv_fold and an optional statement observer.
//
// Whether kuv_fold is available is probed once at open (SELECT kuv_fold('')),
// so an open hook that removes the function makes case-folded predicates fall
// back to filtering in memory instead of failing.
#pragma once

#include <kuv/persistence/driver.hpp>
#include <kuv/persistence/options.hpp>

#include <memory>

namespace kuv::persistence {

PersistResult<std::unique_ptr<Driver>> open_connection(ContainerOptions options);

} // namespace kuv::persistence
