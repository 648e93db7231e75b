// Prepared statements kept between calls, keyed by their exact SQL text; the
// least recently used idle one is finalised first.
//
// A statement is lent for one use at a time. A row callback may run other
// statements, or the same text again, while its own statement is still being
// stepped: that statement must stay prepared and keep its place in the rows
// until its query ends. So a busy statement is never evicted nor lent twice;
// a use that finds its text busy, or the cache full of busy statements, gets
// a private statement that is finalised when the use ends.
//
//   auto lease = cache.lend(sql);                        // none on a miss
//   if (!lease) lease = cache.adopt(std::string(sql), prepare(sql));
//   sqlite3_step(lease->get());                          // reset when the lease ends
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::persistence::detail {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

class StatementCache;

// One use of a statement: a cached one, busy until the lease ends and then
// reset, or a private one, finalised then.
class [[nodiscard]] StatementLease final {
public:
    StatementLease(StatementLease&& other) noexcept;
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;
    StatementLease& operator=(StatementLease&&) = delete;
    ~StatementLease();

    [[nodiscard]] sqlite3_stmt* get() const { return m_statement; }

private:
    friend class StatementCache;
    StatementLease(StatementCache& cache, sqlite3_stmt* statement) : m_cache(&cache), m_statement(statement) {}
    explicit StatementLease(OwnedStatement statement)
        : m_statement(statement.get()), m_private(std::move(statement)) {}

    StatementCache* m_cache = nullptr; // null for a private statement
    sqlite3_stmt* m_statement = nullptr;
    OwnedStatement m_private;
};

class StatementCache final {
public:
    explicit StatementCache(std::size_t capacity) : m_capacity(capacity) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // The cached statement for the text, now busy and the most recently used;
    // none on a miss or while that statement is busy.
    std::optional<StatementLease> lend(std::string_view sql);
    // Lends a freshly prepared statement for the text. It is kept when the
    // text is not cached yet and an entry is free or idle (the least recently
    // used idle one makes room); otherwise it is private to this use.
    StatementLease adopt(std::string sql, OwnedStatement statement);
    // Finalises every statement; no lease may be outstanding.
    void clear();

private:
    friend class StatementLease;

    struct Entry {
        std::string sql;
        sqlite3_stmt* statement;
        std::uint64_t last_use; // a tick of m_clock: entries stay in place when used
        bool busy;
    };

    // Resets a lent statement and makes it idle again.
    void give_back(sqlite3_stmt* statement);
    // Finalises the least recently used idle entry; false when every entry is busy.
    bool evict_one();

    std::size_t m_capacity;
    std::uint64_t m_clock = 0;
    std::vector<Entry> m_entries;
};

} // namespace kuv::persistence::detail
