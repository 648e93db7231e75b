// The planner's database: documents, this device's actor, sync receipts,
// servers and where the database was last opened, in five tables changed
// only in immediate transactions.
//
//   auto store = open_store(kuv::persistence::in_memory_options());
//   (void)store->container->save();
//   auto driver = store->container->driver();
//   auto doc = create_document(**driver, DocumentKind::Task, {{"title", "Milk"}}, store->actor);
//
// Failures are the store's own (a StoreError as the PersistenceError's code)
// or the driver's.
//
// A stored row that cannot be read is left as it is, never rewritten or
// deleted: nothing the user wrote is discarded on a guess. Loading all
// documents passes over it and names it; a transaction on it fails.
#pragma once

#include <ostrel/model/document.hpp>
#include <ostrel/store/store_error.hpp>

#include <kuv/persistence/container.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel {

using kuv::persistence::PersistResult;

class DatabaseLock;

struct Store {
    std::string actor; // this device's actor id
    std::shared_ptr<kuv::persistence::ModelContainer> container;
    // Held while the store of a database file is open, so no other planner
    // opens it meanwhile; none in memory.
    std::shared_ptr<const DatabaseLock> lock;
};

inline constexpr std::string_view planner_file_name = "ostrel-v1.sqlite";

// Checks that the planner's tables are all there (MissingTable otherwise) and
// returns the device actor.
PersistResult<std::string> install_schema(kuv::persistence::Driver& driver);

// Opens the database at the planner's schema version: a new file gets the
// tables, an older database is brought up to date, a newer one is refused
// (kind Schema) and one missing a table is reported (MissingTable), both
// left untouched. A database file another running planner has open is
// refused (AlreadyOpen) before it is read; so is one whose folder or file
// the planner may not write (the errno as the code, naming the folder or
// file), and one SQLite finds damaged (DatabaseFault::Damaged), which is
// left byte for byte as it was. A database file that was copied or restored
// since it was last opened here takes a new device actor before its first
// write, so two copies never write under one identity (see device_claim.cpp).
PersistResult<Store> open_store(kuv::persistence::ContainerOptions options);

// The options the running application opens its store with: in memory when
// OSTREL_WALKTHROUGH is exactly "1", else "ostrel-v1.sqlite" in the data
// directory (created when missing).
PersistResult<kuv::persistence::ContainerOptions> planner_store_options();

// Transactions: each runs in one "BEGIN IMMEDIATE" ... "COMMIT", rolled back
// on the first failure. Callers save the container and borrow its driver.
PersistResult<Document> create_document(kuv::persistence::Driver& driver, DocumentKind kind,
                                        const std::vector<FieldEdit>& edits, std::string_view actor);
PersistResult<Document> update_item(kuv::persistence::Driver& driver, std::string_view id,
                                    const std::vector<FieldEdit>& edits, std::string_view actor);
// Merges a server's copy into the local document and records a receipt when
// both sides then agree; returns the resulting local document.
PersistResult<Document> record_receipts(kuv::persistence::Driver& driver, const Document& server_copy,
                                        std::string_view server, std::string_view validator);
// Whether the store refused the document itself (unreadable where it is
// stored, or made too large to read back) rather than failing to work: one
// document's problem, which leaves the others to go on.
inline bool is_document_refusal(const kuv::persistence::PersistenceError& error) {
    return error.code == StoreError::InvalidDocument || error.code == StoreError::TooLarge;
}

// A server's copy with the tag it carries there; none while the server tags
// it only weakly, so it is merged but no receipt names it.
struct SettledCopy {
    Document server_copy;
    std::optional<std::string> validator;
};
// The same for many copies in one transaction (one commit to disk): each
// copy's result in order, where a copy the store refuses (unreadable here or
// merged past the size limit) is that refusal and leaves the others to
// stand; any other failure rolls back all of them.
PersistResult<std::vector<PersistResult<Document>>> record_receipts(kuv::persistence::Driver& driver,
                                                                    std::span<const SettledCopy> copies,
                                                                    std::string_view server);
// Adds or changes a server (with a user name) or removes it (without one);
// the server's receipts are removed either way.
PersistResult<void> set_server(kuv::persistence::Driver& driver, std::string_view url,
                               const std::optional<std::string>& username);

// Parts of the transactions above, with no transaction of their own.
PersistResult<void> save_document(kuv::persistence::Driver& driver, const Document& document);
PersistResult<std::optional<Document>> load_document(kuv::persistence::Driver& driver, std::string_view id);

// What load_documents finds: every document that could be read, and the
// rows that could not, by id (a stored id that is not text by its debug
// form), in the order of the rows.
struct StoredDocuments {
    Documents documents;
    std::vector<std::string> unreadable;
};

// The next stored rows after `after_row`, in storage order, each document
// shared as it is read: what a load in parts reads per part. A row written
// while the parts are read is read in a later part, once or again.
struct DocumentSlice {
    std::vector<DocumentRef> documents;
    std::vector<std::string> unreadable; // as in StoredDocuments
    std::int64_t last_row = 0;           // where the next slice starts
    bool complete = false;               // no row after this slice
};

// Reads: each saves the container first, then borrows its driver.
PersistResult<StoredDocuments> load_documents(kuv::persistence::ModelContainer& container);
PersistResult<DocumentSlice> load_document_slice(kuv::persistence::ModelContainer& container, std::int64_t after_row,
                                                 std::size_t row_limit);
// Hands back the memory of the pages the connection keeps cached: once every
// stored document is held, they are not read again soon.
PersistResult<void> release_cached_pages(kuv::persistence::ModelContainer& container);
PersistResult<std::vector<std::pair<std::string, std::string>>> load_servers(kuv::persistence::ModelContainer& container);
PersistResult<std::map<std::string, std::optional<std::string>, std::less<>>>
load_validators(kuv::persistence::ModelContainer& container, std::string_view server);

} // namespace ostrel
