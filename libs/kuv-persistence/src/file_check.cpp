#include "sqlite_driver.hpp"

#include <kuv/persistence/file_check.hpp>

#include <fmt/format.h>

#include <memory>

namespace kuv::persistence {

namespace {

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// The file as a URI path: the characters a URI gives a meaning escaped.
std::string uri_path(const std::string& path) {
    std::string escaped;
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') escaped += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else escaped += c;
    }
    return escaped;
}

// While no connection has the file open in write-ahead mode (it keeps a
// "-shm" file beside it) and no log waits beside it, the file alone is the
// database: read as immutable it takes no lock and makes no side file.
// Otherwise the read-only connection reads the log too, as it must.
std::string check_uri(const std::filesystem::path& file) {
    std::error_code ignored;
    const std::string name = file.string();
    const bool alone = !std::filesystem::exists(name + "-wal", ignored) && !std::filesystem::exists(name + "-shm", ignored) &&
                       !std::filesystem::exists(name + "-journal", ignored);
    return fmt::format("file:{}?mode=ro{}", uri_path(name), alone ? "&immutable=1" : "");
}

} // namespace

PersistResult<void> check_database_file(const std::filesystem::path& file) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) return {};
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(check_uri(file).c_str(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, ConnectionCloser> db(raw);
    if (opened != SQLITE_OK) return {};
    sqlite3_busy_timeout(db.get(), 5000);

    sqlite3_stmt* raw_statement = nullptr;
    const int prepared = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check(1)", -1, &raw_statement, nullptr);
    const detail::OwnedStatement statement(raw_statement);
    auto damaged = [&](std::string_view what) {
        return std::unexpected(detail::damaged_file(fmt::format("{}: {}", file.string(), what), file));
    };
    if (prepared != SQLITE_OK) {
        if (detail::reports_damage(prepared)) return damaged(sqlite3_errmsg(db.get()));
        return {};
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto* found = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        const std::string_view answer = found ? found : "";
        if (answer != "ok") return damaged(answer);
    }
    if (rc != SQLITE_DONE && detail::reports_damage(rc)) return damaged(sqlite3_errmsg(db.get()));
    return {};
}

} // namespace kuv::persistence
