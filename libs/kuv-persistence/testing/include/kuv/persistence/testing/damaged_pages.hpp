// Damage done to a real database file the way a bad sector or a stray write
// does it, for tests of what meets such a file:
//
//   const auto pages = table_pages(file, "planner_document");
//   overwrite_bytes(file, pages.offset(pages.leaves.front()), 200, '\0');
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::persistence::testing {

struct TablePages {
    std::int64_t page_size = 0;
    std::int64_t root = 0;
    std::vector<std::int64_t> leaves; // in page order

    // Where the page starts in the file.
    [[nodiscard]] std::int64_t offset(std::int64_t page) const { return (page - 1) * page_size; }
};

// The pages of a table of the closed database file, read through SQLite's
// page statistics on a connection that changes nothing.
inline TablePages table_pages(const std::filesystem::path& file, std::string_view table) {
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + "?mode=ro&immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot read " + file.string());
    }
    // Each row of the statement about the table, as integers.
    const auto each_row = [&](const char* sql, auto&& take) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW) take(sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1));
        sqlite3_finalize(statement);
    };
    TablePages pages;
    each_row("SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name=?",
             [&](std::int64_t root, std::int64_t size) {
                 pages.root = root;
                 pages.page_size = size;
             });
    each_row("SELECT pageno, 0 FROM dbstat WHERE name=? AND pagetype='leaf' ORDER BY pageno",
             [&](std::int64_t page, std::int64_t) { pages.leaves.push_back(page); });
    sqlite3_close_v2(db);
    if (pages.root == 0) throw std::runtime_error("no pages of " + std::string(table));
    return pages;
}

// Overwrites `count` bytes of the file from `offset` on with `fill`.
inline void overwrite_bytes(const std::filesystem::path& file, std::int64_t offset, std::size_t count, char fill) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(offset);
    out << std::string(count, fill);
    if (!out) throw std::runtime_error("cannot overwrite " + file.string());
}

} // namespace kuv::persistence::testing
