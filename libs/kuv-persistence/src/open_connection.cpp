#include "sqlite_driver.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/persistence/connection.hpp>
#include <kuv/persistence/fold.hpp>

#include <fmt/format.h>

namespace kuv::persistence {

namespace {

using detail::ObserverContext;
using detail::SqliteDriver;

std::unexpected<PersistenceError> driver_error(std::string message) {
    return fail(PersistenceErrorKind::Driver, std::move(message));
}

// No exception may cross SQLite's frames: a failure becomes an SQL error.
void kuv_fold(sqlite3_context* context, int argc, sqlite3_value** argv) noexcept {
    // SQL NULL and values that are not text give NULL, as SQL functions commonly do, and are not
    // converted.
    if (argc != 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    try {
        auto text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        // The byte count is asked for after the text, so it belongs to the UTF-8 form just
        // returned.
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
        std::string folded = fold_case(std::string_view(text, size));
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the string dies at
        // the end of this block.
        sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

void report(const ObserverContext& context, std::string_view text) { (*context.observer)(text); }

// Reports each statement that starts running. A statement that SQLite starts
// again at the step count it was last reported with is running a foreign-key
// action on behalf of the statement that was reported.
int trace_statement(unsigned event, void* raw_context, void* raw_statement, void* raw_text) noexcept {
    if (event != SQLITE_TRACE_STMT) return 0;
    try {
        auto& context = *static_cast<ObserverContext*>(raw_context);
        auto statement = static_cast<sqlite3_stmt*>(raw_statement);
        const char* text = static_cast<const char*>(raw_text);
        std::optional<std::string_view> event_text;
        // Missing or invalid UTF-8 text is treated as no text, so the observer is given valid
        // UTF-8 only.
        if (text && utf8::is_valid(text)) event_text = text;

        // SQLite announces a trigger with a comment in place of the statement. It is passed on
        // without touching the remembered statement and step count.
        if (event_text && event_text->starts_with("--")) {
            report(context, *event_text);
            return 0;
        }
        const auto steps = static_cast<std::uint32_t>(sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 0));
        const int runs = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_RUN, 0);
        // A statement last reported at 120 steps and seen again at 120 has not moved on, so this
        // is an action inside it. Seen at 240, it is a new run and is reported in full.
        if (runs != 0 && statement == context.last_statement && steps == context.last_steps) {
            report(context, "-- foreign-key action");
            return 0;
        }
        context.last_statement = statement;
        context.last_steps = steps;
        // The expanded form has the bound values filled in. It is copied and freed before the
        // observer runs, so an exception thrown there cannot leak it. When SQLite cannot expand
        // the statement, the plain text is used.
        if (char* expanded = sqlite3_expanded_sql(statement)) {
            std::string copy(expanded);
            sqlite3_free(expanded);
            if (utf8::is_valid(copy)) report(context, copy);
        } else if (event_text) {
            report(context, *event_text);
        }
    } catch (const std::exception& error) {
        kuv::log::error("kuv_persistence", "statement observer failed: {}", error.what());
    }
    return 0;
}

} // namespace

PersistResult<std::unique_ptr<Driver>> open_connection(ContainerOptions options) {
    const std::string file_name = options.path ? options.path->string() : std::string(":memory:");
    // SQLite takes a C string and would stop at the NUL, opening a different file from the one
    // named.
    if (file_name.find('\0') != std::string::npos) return driver_error("file name holds a NUL byte");

    sqlite3* db = nullptr;
    // SQLITE_OPEN_URI lets names that begin with "file:" be read as URIs. With SQLITE_OPEN_NOMUTEX
    // the connection has no lock of its own, so two threads must not use it at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file_name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite can return a handle even when opening fails. The message belongs to that handle,
        // so it is copied before the close.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return driver_error(std::move(message));
    }
    auto driver = std::make_unique<SqliteDriver>(db);

    // A request for encryption fails outright, so the caller never gets an unencrypted database in
    // its place.
    if (options.key) {
        return fail(PersistenceErrorKind::Unsupported, "this build has no encryption: a key cannot be used");
    }
    if (options.observer) {
        auto context = std::make_unique<ObserverContext>();
        context->observer = options.observer;
        // SQLite keeps this raw pointer. The driver takes over the context next, and moving the
        // unique_ptr leaves the address unchanged.
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace_statement, context.get());
        driver->set_observer_context(std::move(context));
    }
    if (sqlite3_create_function_v2(db, "kuv_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, kuv_fold,
                                   nullptr, nullptr, nullptr) != SQLITE_OK) {
        return driver_error(fmt::format("registering kuv_fold: {}", sqlite3_errmsg(db)));
    }
    // Limits the value before the cast: 3000000000 becomes 2147483647, where a plain cast would
    // give a negative number and turn the waiting off.
    if (sqlite3_busy_timeout(db, static_cast<int>(std::min<std::uint32_t>(options.busy_timeout, INT32_MAX))) !=
        SQLITE_OK) {
        return driver_error(sqlite3_errmsg(db));
    }
    auto pragma = [&](std::string_view sql) -> PersistResult<void> {
        char* message = nullptr;
        const std::string text(sql);
        if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
        std::string error = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return driver_error(std::move(error));
    };
    // SQLite has this setting per connection. Without it, the delete actions that the relations
    // leave to the database would not run.
    if (options.foreign_keys) {
        if (auto done = pragma("PRAGMA foreign_keys = ON;"); !done) return std::unexpected(done.error());
    }
    // An in-memory database has no file to keep a write-ahead log for.
    if (options.wal && options.path) {
        if (auto done = pragma("PRAGMA journal_mode = WAL;"); !done) return std::unexpected(done.error());
    }
    // Runs after all other settings, so the hook finds the connection ready and can still change
    // them.
    if (options.on_open) (*options.on_open)(db);
    return std::unique_ptr<Driver>(std::move(driver));
}

} // namespace kuv::persistence
