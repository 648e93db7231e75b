#include "store_private.hpp"
#include "store/claim_file.hpp"
#include "store/database_lock.hpp"

#include <kuv/base/env.hpp>
#include <kuv/persistence/file_check.hpp>
#include <kuv/persistence/options.hpp>

#include <array>
#include <span>

namespace ostrel {

namespace {

using namespace kuv::persistence;

// The schema's history. Version 1 holds the documents, this device's actor,
// the receipts and the servers; version 2 adds where the database was last
// opened, so that a copy of it takes a device identity of its own. A
// database written before the versions were recorded holds version 1's
// tables at version 0.
constexpr std::string_view version_1_batch = R"(CREATE TABLE planner_document (
  id TEXT PRIMARY KEY NOT NULL, json TEXT NOT NULL);
CREATE TABLE planner_device (
  slot INTEGER PRIMARY KEY CHECK(slot=1), actor TEXT NOT NULL);
INSERT INTO planner_device VALUES(1,lower(hex(randomblob(16))));
CREATE TABLE planner_receipt (
  id TEXT NOT NULL, server TEXT NOT NULL, validator TEXT NOT NULL, PRIMARY KEY(id,server));
CREATE TABLE planner_server (
  url TEXT PRIMARY KEY NOT NULL, username TEXT NOT NULL);
)";
constexpr std::array<std::string_view, 4> version_1_tables = {"planner_document", "planner_device",
                                                              "planner_receipt", "planner_server"};
constexpr std::string_view version_2_batch = R"(CREATE TABLE planner_binding (
  slot INTEGER PRIMARY KEY CHECK(slot=1), machine TEXT NOT NULL, file TEXT NOT NULL, writes INTEGER NOT NULL);
)";
constexpr std::array<std::string_view, 5> version_2_tables = {"planner_document", "planner_device", "planner_receipt",
                                                              "planner_server", "planner_binding"};

// How many of the tables the database holds.
PersistResult<std::size_t> tables_present(Driver& driver, std::span<const std::string_view> names) {
    std::size_t present = 0;
    for (std::string_view name : names) {
        auto found = detail::query_one_text(driver, "SELECT name FROM sqlite_master WHERE type='table' AND name=?",
                                            {SqlValue::text(std::string(name))});
        if (!found) return std::unexpected(found.error());
        if (*found) ++present;
    }
    return present;
}

// A table that went missing is never made again empty: the documents or the
// device's identity would be replaced without a word. The database is
// reported, and left as it is, for the user to restore.
PersistResult<void> require_tables(Driver& driver, std::span<const std::string_view> names) {
    auto present = tables_present(driver, names);
    if (!present) return std::unexpected(present.error());
    if (*present != names.size()) return detail::store_error(StoreError::MissingTable);
    return {};
}

std::vector<MigrationStage> planner_stages() {
    std::vector<MigrationStage> stages;
    stages.push_back({.from = 0, .to = 1, .migrate = [](Driver& driver) -> PersistResult<void> {
        // A new file holds none of the tables; a database of an earlier build all of them.
        auto present = tables_present(driver, version_1_tables);
        if (!present) return std::unexpected(present.error());
        if (*present == 0) return driver.execute_batch(version_1_batch);
        return require_tables(driver, version_1_tables);
    }});
    stages.push_back({.from = 1, .to = 2, .migrate = [](Driver& driver) -> PersistResult<void> {
        if (auto complete = require_tables(driver, version_1_tables); !complete) return complete;
        return driver.execute_batch(version_2_batch);
    }});
    return stages;
}

} // namespace

namespace detail {

std::unexpected<PersistenceError> store_error(StoreError error) {
    return std::unexpected(PersistenceError{PersistenceErrorKind::Driver, std::string(store_error_name(error)), error});
}

PersistResult<std::optional<std::string>> query_one_text(Driver& driver, std::string_view sql, const SqlParams& params) {
    std::optional<SqlValue> last;
    auto ran = driver.query(sql, params, [&](const SqlRow& row) { last = row.get(0); });
    if (!ran) return std::unexpected(ran.error());
    if (!last) return std::optional<std::string>();
    auto text = last->as_text();
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

} // namespace detail

PersistResult<std::string> install_schema(Driver& driver) {
    return detail::immediate_transaction<std::string>(driver, [&]() -> PersistResult<std::string> {
        if (auto complete = require_tables(driver, version_2_tables); !complete) return std::unexpected(complete.error());
        // A lost device row only costs a new identity, which no copy shares.
        auto created = driver.execute("INSERT OR IGNORE INTO planner_device VALUES(1,lower(hex(randomblob(16))))", {});
        if (!created) return std::unexpected(created.error());
        auto actor = detail::query_one_text(driver, "SELECT actor FROM planner_device WHERE slot=1", {});
        if (!actor) return std::unexpected(actor.error());
        if (!*actor || !is_well_formed_id(**actor)) return detail::store_error(StoreError::Identity);
        return std::move(**actor);
    });
}

PersistResult<Store> open_store(ContainerOptions options) {
    const std::optional<std::filesystem::path> file = options.path;
    std::shared_ptr<const DatabaseLock> lock;
    if (file) {
        if (auto writable = detail::require_write_access(*file); !writable) return std::unexpected(writable.error());
        auto taken = DatabaseLock::take(*file);
        if (!taken) return std::unexpected(taken.error());
        lock = std::move(*taken);
        // Checked once no other planner can write it, before anything does.
        if (auto intact = check_database_file(*file); !intact) return std::unexpected(intact.error());
    }
    std::shared_ptr<detail::ClaimFile> claim;
    if (file) {
        claim = std::make_shared<detail::ClaimFile>(file->string() + "-device");
        options.on_open = std::make_shared<std::function<void(sqlite3*)>>(
            [claim, earlier = std::move(options.on_open)](sqlite3* db) {
                if (earlier) (*earlier)(db);
                detail::ClaimFile::attach(db, claim);
            });
    }
    auto container = ModelContainer::open(std::move(options), {}, planner_stages());
    if (!container) return std::unexpected(container.error());
    if (auto saved = (*container)->save(); !saved) return std::unexpected(saved.error());
    auto actor = [&]() -> PersistResult<std::string> {
        auto driver = (*container)->driver();
        auto installed = install_schema(**driver);
        if (!installed || !file) return installed;
        return detail::claim_device(**driver, *file, *claim, *installed);
    }();
    if (!actor) return std::unexpected(actor.error());
    return Store{std::move(*actor), std::move(*container), std::move(lock)};
}

PersistResult<ContainerOptions> planner_store_options() {
    if (kuv::env::get_text("OSTREL_WALKTHROUGH") == "1") return in_memory_options();
    return app_data(planner_file_name);
}

} // namespace ostrel
