/*
 * Runs SQL on one SQLite connection and turns its result codes into PersistResult errors. The
 * usual path borrows a prepared statement from the cache, binds the parameters, asks may_step for
 * permission and then steps. Once a result code reports damage, m_damaged stays set and statements
 * that would write are refused. query_uncached and multi-statement batches prepare their
 * statements afresh. Transactions are plain BEGIN, COMMIT and ROLLBACK statements, and the caller
 * must pair them.
 */
#include "sqlite_driver.hpp"

#include <kuv/base/utf8_lossy.hpp>
#include <kuv/persistence/fold.hpp>

#include <fmt/format.h>

#include <atomic>

namespace kuv::persistence::detail {

namespace {

std::unexpected<PersistenceError> driver_error(std::string message) {
    return fail(PersistenceErrorKind::Driver, std::move(message));
}

std::unexpected<PersistenceError> statement_error(std::string_view what, std::string_view sql) {
    return driver_error(fmt::format("{} in `{}`", what, sql));
}

// Whether the text after the first statement holds another one (white space
// and comments alone do not count).
bool holds_second_statement(sqlite3* db, const char* tail, const char* end) {
    while (tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        // Text that does not compile counts as a second statement. In a batch that is the usual
        // case for a statement that uses a table created by the one before it, as that table does
        // not exist yet.
        if (sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, &rest) != SQLITE_OK) return true;
        if (next) {
            sqlite3_finalize(next);
            return true;
        }
        // SQLite consumed nothing, so going on would loop forever.
        if (rest == tail) return false;
        tail = rest;
    }
    return false;
}

// Prepares exactly one statement; an error text on failure.
std::expected<OwnedStatement, std::string> prepare_one(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // The length is passed because a string_view need not end in a zero byte.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    // Ownership is taken before the checks, so every early return finalizes the statement.
    OwnedStatement statement(raw);
    if (rc != SQLITE_OK) return std::unexpected(std::string(sqlite3_errmsg(db)));
    // SQLite reports success with a null statement for empty text or a lone comment.
    if (!statement) return std::unexpected(std::string("no statement in the text"));
    if (holds_second_statement(db, tail, sql.data() + sql.size())) {
        return std::unexpected(std::string("multiple statements provided"));
    }
    return statement;
}

SqlValue read_cell(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return SqlValue::integer(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return SqlValue::real(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        // The byte count is asked for after the text, since fetching the text may convert the
        // value and change its length.
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        // SQLite does not check that stored TEXT is valid UTF-8, so the bytes pass through
        // utf8::lossy first.
        return SqlValue::text(utf8::lossy(std::string_view(text, size)));
    }
    case SQLITE_BLOB: {
        auto bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        // An empty blob arrives as a null pointer with size 0, which gives an empty range. The
        // bytes are copied because SQLite's buffer lasts only until the next step.
        return SqlValue::blob(SqlValue::Blob(bytes, bytes + size));
    }
    default: return SqlValue::null();
    }
}

int bind_value(sqlite3_stmt* statement, int index, const SqlValue& value) {
    switch (value.kind()) {
    case SqlValue::Kind::Null: return sqlite3_bind_null(statement, index);
    case SqlValue::Kind::Int: return sqlite3_bind_int64(statement, index, *value.as_int());
    case SqlValue::Kind::Real: return sqlite3_bind_double(statement, index, *value.as_real());
    case SqlValue::Kind::Text: {
        const std::string& text = *value.text_if();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the parameter need not outlive
        // the call.
        return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case SqlValue::Kind::Blob: {
        const auto& blob = *value.as_blob();
        return sqlite3_bind_blob64(statement, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
    }
    }
    return SQLITE_MISUSE;
}

} // namespace

SqliteDriver::SqliteDriver(sqlite3* db) : m_db(db) {
    static std::atomic<std::uint64_t> opened{0};
    // Serials start at 1 and differ between the drivers of a process. Relaxed order is enough
    // because only the uniqueness of the number matters.
    m_serial = opened.fetch_add(1, std::memory_order_relaxed) + 1;
}

SqliteDriver::~SqliteDriver() {
    // The cached statements must go before the connection closes; sqlite3_close_v2 would otherwise
    // keep it alive until the last one is finalized.
    m_cache.clear();
    sqlite3_close_v2(m_db); // a failure to close is ignored
}

// Lends the cached statement for exactly this text, or prepares one and hands it to the cache.
// Texts that differ only in spacing are separate entries.
PersistResult<StatementLease> SqliteDriver::lend_statement(std::string_view sql) {
    if (auto cached = m_cache.lend(sql)) return std::move(*cached);
    auto prepared = prepare_one(m_db, sql);
    if (!prepared) return failure(sqlite3_errcode(m_db), fmt::format("{} in `{}`", prepared.error(), sql));
    return m_cache.adopt(std::string(sql), std::move(*prepared));
}

std::filesystem::path SqliteDriver::file() const {
    const char* name = sqlite3_db_filename(m_db, "main");
    // Without a file name from SQLite the path is empty.
    return name ? std::filesystem::path(name) : std::filesystem::path();
}

// Result codes from preparing and stepping pass through here, so that damage is noticed wherever
// it first shows. Other codes become ordinary driver errors and leave m_damaged alone.
std::unexpected<PersistenceError> SqliteDriver::failure(int rc, std::string message) {
    if (!reports_damage(rc)) return driver_error(std::move(message));
    m_damaged = true;
    return std::unexpected(damaged(std::move(message)));
}

PersistResult<void> SqliteDriver::may_step(sqlite3_stmt* statement) const {
    // Reads go on, so what can still be read is shown; a write could spread the damage.
    if (!m_damaged || sqlite3_stmt_readonly(statement)) return {};
    return std::unexpected(damaged("the database file is damaged: nothing more is written to it"));
}

PersistResult<void> SqliteDriver::bind(sqlite3_stmt* statement, std::string_view sql, const SqlParams& params) {
    const int expected = sqlite3_bind_parameter_count(statement);
    // SQLite would treat a parameter left unbound as NULL without complaint, so the counts must
    // match exactly.
    if (static_cast<std::size_t>(expected) != params.size()) {
        return statement_error(fmt::format("wrong number of parameters: expected {}, got {}", expected, params.size()), sql);
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1.
        if (bind_value(statement, static_cast<int>(i + 1), params[i]) != SQLITE_OK) {
            return statement_error(sqlite3_errmsg(m_db), sql);
        }
    }
    return {};
}

// Hands each row to the callable as it is read. Rows delivered before an error are not taken back,
// so a caller that collects them must discard them on failure.
PersistResult<void> SqliteDriver::step_rows(sqlite3_stmt* statement, const std::function<void(const SqlRow&)>& row) {
    if (auto allowed = may_step(statement); !allowed) return allowed;
    std::vector<SqlValue> cells;
    while (true) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) return {};
        if (rc != SQLITE_ROW) return failure(rc, sqlite3_errmsg(m_db));
        const int count = sqlite3_data_count(statement);
        // One vector is refilled for every row, which saves an allocation per row.
        cells.clear();
        cells.reserve(static_cast<std::size_t>(count));
        for (int column = 0; column < count; ++column) cells.push_back(read_cell(statement, column));
        row(SqlRow(cells));
    }
}

// Runs a statement that must not return rows and gives the number of changed rows. SQLite updates
// that number only for INSERT, UPDATE and DELETE, so after BEGIN or CREATE TABLE it still belongs
// to an earlier statement and means nothing.
PersistResult<std::uint64_t> SqliteDriver::execute(std::string_view sql, const SqlParams& params) {
    auto lease = lend_statement(sql);
    if (!lease) return std::unexpected(lease.error());
    sqlite3_stmt* statement = lease->get();
    if (auto bound = bind(statement, sql, params); !bound) return std::unexpected(bound.error());
    if (auto allowed = may_step(statement); !allowed) return std::unexpected(allowed.error());
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
        // Read right after the step, before another statement on this connection can change the
        // count.
        const auto changed = static_cast<std::uint64_t>(sqlite3_changes64(m_db));
        if (sqlite3_reset(statement) != SQLITE_OK) return statement_error(sqlite3_errmsg(m_db), sql);
        return changed;
    }
    if (rc == SQLITE_ROW) return statement_error("execute returned rows", sql);
    return failure(rc, fmt::format("{} in `{}`", sqlite3_errmsg(m_db), sql));
}

PersistResult<void> SqliteDriver::query(std::string_view sql, const SqlParams& params, const RowFn& row) {
    // The lease keeps the statement to this query until it ends, however the
    // row callable uses the driver meanwhile.
    auto lease = lend_statement(sql);
    if (!lease) return std::unexpected(lease.error());
    if (auto bound = bind(lease->get(), sql, params); !bound) return bound;
    return step_rows(lease->get(), row);
}

// Prepares the statement for this call alone and finalizes it at the end, so one-off texts do not
// fill the cache. The column names are read once, before the first step, and passed along with
// every row.
PersistResult<void> SqliteDriver::query_uncached(std::string_view sql, const SqlParams& params, const NamedRowFn& row) {
    auto prepared = prepare_one(m_db, sql);
    if (!prepared) return failure(sqlite3_errcode(m_db), fmt::format("{} in `{}`", prepared.error(), sql));
    sqlite3_stmt* statement = prepared->get();
    std::vector<std::string> columns;
    const int count = sqlite3_column_count(statement);
    for (int column = 0; column < count; ++column) columns.emplace_back(sqlite3_column_name(statement, column));
    if (auto bound = bind(statement, sql, params); !bound) return bound;
    return step_rows(statement, [&](const SqlRow& cells) { row(columns, cells); });
}

PersistResult<void> SqliteDriver::run_plain(std::string_view sql) {
    auto changed = execute(sql, {});
    if (!changed) return std::unexpected(changed.error());
    return {};
}

PersistResult<void> SqliteDriver::begin() { return run_plain("BEGIN"); }
PersistResult<void> SqliteDriver::commit() { return run_plain("COMMIT"); }
PersistResult<void> SqliteDriver::rollback() { return run_plain("ROLLBACK"); }

std::optional<ContentStamp> SqliteDriver::content_stamp() {
    // The pager's data version, which SQLite moves on every commit of this
    // connection and whenever a transaction finds another connection's commit.
    // No name stands for "main" without comparing names.
    unsigned int version = 0;
    if (sqlite3_file_control(m_db, nullptr, SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) return std::nullopt;
    // Data versions of different connections cannot be compared, so the stamp also carries the
    // serial. A stamp from one driver never equals one from another, even for the same file.
    return ContentStamp{m_serial, version};
}

PersistResult<void> SqliteDriver::execute_batch(std::string_view sql) {
    // Every store transaction begins with a one-statement batch: a text that
    // is exactly one statement is kept in the statement cache.
    if (auto cached = m_cache.lend(sql)) return step_batch_statement(cached->get());
    const char* cursor = sql.data();
    const char* end = sql.data() + sql.size();
    // Each statement runs before the next is prepared, so a later one can use a table created
    // earlier in the text. When one fails, those already run keep their effect unless the caller
    // opened a transaction.
    while (cursor < end) {
        sqlite3_stmt* raw = nullptr;
        const char* rest = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, cursor, static_cast<int>(end - cursor), &raw, &rest);
        OwnedStatement statement(raw);
        if (rc != SQLITE_OK) return failure(rc, fmt::format("{} in batch", sqlite3_errmsg(m_db)));
        // Nothing was consumed, so the rest holds no further statement.
        if (rest == cursor) break;
        // Only the first statement can be the whole text. Asking just compiles what follows and
        // does not run it.
        const bool whole_text = cursor == sql.data() && !holds_second_statement(m_db, rest, end);
        cursor = rest;
        if (!statement) continue; // white space or a comment
        if (whole_text) {
            // The lease must live through the step, as it keeps the cached statement for this
            // call.
            const StatementLease kept = m_cache.adopt(std::string(sql), std::move(statement));
            return step_batch_statement(kept.get());
        }
        if (auto stepped = step_batch_statement(statement.get()); !stepped) return stepped;
    }
    return {};
}

PersistResult<void> SqliteDriver::step_batch_statement(sqlite3_stmt* statement) {
    if (auto allowed = may_step(statement); !allowed) return allowed;
    // A statement that answers rows (a pragma reporting its value) is stepped once.
    const int step = sqlite3_step(statement);
    PersistResult<void> result;
    if (step != SQLITE_DONE && step != SQLITE_ROW) result = failure(step, fmt::format("{} in batch", sqlite3_errmsg(m_db)));
    // Without the reset, a statement that stopped at a row would stay active and could hold its
    // read lock. The result of the reset is not needed because the step's error is already stored.
    sqlite3_reset(statement);
    return result;
}

} // namespace kuv::persistence::detail
