// The Driver over one SQLite connection, used only on the thread that opened it.
#pragma once

#include "statement_cache.hpp"

#include <kuv/persistence/driver.hpp>

#include <functional>
#include <limits>
#include <memory>

namespace kuv::persistence::detail {

// What the statement trace hook needs between calls.
struct ObserverContext {
    std::shared_ptr<std::function<void(std::string_view)>> observer;
    sqlite3_stmt* last_statement = nullptr;
    std::uint32_t last_steps = std::numeric_limits<std::uint32_t>::max();
};

// Whether a result code is SQLite finding the file damaged or not a database.
inline bool reports_damage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The failure for a database file found damaged.
inline PersistenceError damaged_file(std::string message, std::filesystem::path file) {
    return PersistenceError{PersistenceErrorKind::Driver, std::move(message), DatabaseFault::Damaged, std::move(file)};
}

class SqliteDriver final : public Driver {
public:
    // Takes the open connection; the cache and the observer context come later.
    explicit SqliteDriver(sqlite3* db);
    SqliteDriver(const SqliteDriver&) = delete;
    SqliteDriver& operator=(const SqliteDriver&) = delete;
    ~SqliteDriver() override;

    [[nodiscard]] sqlite3* connection() const { return m_db; }
    void set_observer_context(std::unique_ptr<ObserverContext> context) { m_observer = std::move(context); }

    PersistResult<std::uint64_t> execute(std::string_view sql, const SqlParams& params) override;
    PersistResult<void> query(std::string_view sql, const SqlParams& params, const RowFn& row) override;
    PersistResult<void> begin() override;
    PersistResult<void> commit() override;
    PersistResult<void> rollback() override;
    PersistResult<void> execute_batch(std::string_view sql) override;
    PersistResult<void> query_uncached(std::string_view sql, const SqlParams& params, const NamedRowFn& row) override;
    std::optional<ContentStamp> content_stamp() override;

private:
    // The statement for the text, cached or private, lent to one use.
    PersistResult<StatementLease> lend_statement(std::string_view sql);
    PersistResult<void> bind(sqlite3_stmt* statement, std::string_view sql, const SqlParams& params);
    PersistResult<void> step_rows(sqlite3_stmt* statement, const std::function<void(const SqlRow&)>& row);
    PersistResult<void> run_plain(std::string_view sql);
    // Steps one statement of a batch once and resets it.
    PersistResult<void> step_batch_statement(sqlite3_stmt* statement);
    // Nothing, or the refusal of a statement that would write to a file
    // found damaged.
    PersistResult<void> may_step(sqlite3_stmt* statement) const;
    // The failure of a prepare or step that answered `rc`; a damaged file,
    // once reported, is written no more.
    std::unexpected<PersistenceError> failure(int rc, std::string message);
    PersistenceError damaged(std::string message) const { return damaged_file(std::move(message), file()); }
    // The database file; empty in memory.
    std::filesystem::path file() const;

    sqlite3* m_db;
    std::uint64_t m_serial; // unique among this process's connections
    StatementCache m_cache{16};
    std::unique_ptr<ObserverContext> m_observer;
    bool m_damaged = false;
};

} // namespace kuv::persistence::detail
