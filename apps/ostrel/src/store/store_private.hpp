// Helpers shared by the store's transactions, reads and opening.
#pragma once

#include <ostrel/store/store.hpp>
#include <ostrel/store/store_error.hpp>

#include <filesystem>

namespace ostrel::detail {

// A PersistenceError of kind Driver carrying the store failure as its code
// and its dotted name as its message.
std::unexpected<kuv::persistence::PersistenceError> store_error(StoreError error);

// The first cell of the last row as text; none without a row.
PersistResult<std::optional<std::string>> query_one_text(kuv::persistence::Driver& driver, std::string_view sql,
                                                         const kuv::persistence::SqlParams& params);

// Nothing, or why the planner may not write the database (errno as the
// code, the folder or file as the error's file): its folder must take new
// files (the lock, the log, the claim) and an existing database writes.
PersistResult<void> require_write_access(const std::filesystem::path& database);

class ClaimFile;

// The device actor to write with: `actor`, or a new one when the database
// file was copied or restored since it was last opened here. The claim,
// attached to the driver's connection, counts the writes from then on.
PersistResult<std::string> claim_device(kuv::persistence::Driver& driver, const std::filesystem::path& database,
                                        ClaimFile& claim, std::string actor);

// "BEGIN IMMEDIATE", the body, then "COMMIT"; "ROLLBACK" when the body or the
// commit fails, with the first error returned.
template <class T, class Body>
PersistResult<T> immediate_transaction(kuv::persistence::Driver& driver, Body&& body) {
    if (auto begun = driver.execute_batch("BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
    PersistResult<T> result = body();
    if (result) {
        if (auto committed = driver.commit(); !committed) result = std::unexpected(committed.error());
    }
    if (!result) (void)driver.rollback();
    return result;
}

} // namespace ostrel::detail
