// Prepared statements kept between calls, keyed by their exact SQL text; the
// least recently used one is finalised first.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::persistence::detail {

class StatementCache final {
public:
    explicit StatementCache(std::size_t capacity) : m_capacity(capacity) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // The cached statement for the text, now the most recently used; null on a miss.
    sqlite3_stmt* find(std::string_view sql);
    // Takes ownership of a freshly prepared statement.
    void insert(std::string sql, sqlite3_stmt* statement);
    void clear();

private:
    struct Entry {
        std::string sql;
        sqlite3_stmt* statement;
        std::uint64_t last_use; // a tick of m_clock: entries stay in place when used
    };

    std::size_t m_capacity;
    std::uint64_t m_clock = 0;
    std::vector<Entry> m_entries;
};

} // namespace kuv::persistence::detail
