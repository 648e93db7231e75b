// The user's words for a failure of the planner database: what is wrong
// and, where the failure names one, which file.
#pragma once

#include <kuv/localization-ui/localized_text.hpp>
#include <kuv/persistence/error.hpp>

namespace ostrel {

// Why the database could not be opened: a newer database, a missing table,
// another planner on it, a damaged file, a folder or file the planner may
// not write, or any other failure.
kuv::localization::LocalizedText storage_refusal_text(const kuv::persistence::PersistenceError& error);

// The banner for a failed read or write of the open database: the damaged
// file, else `otherwise`.
kuv::localization::LocalizedText storage_failure_text(const kuv::persistence::PersistenceError& error,
                                                      std::string otherwise);

} // namespace ostrel
