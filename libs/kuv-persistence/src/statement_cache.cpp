/*
 * Keeps a bounded set of prepared statements and tracks which are out on loan. A caller tries lend
 * first and hands a freshly prepared statement to adopt when that gives nothing; the lease's
 * destructor brings a cached one back through give_back. A clock that ticks on each loan picks the
 * idle entry to drop when room is needed.
 */
#include "statement_cache.hpp"

#include <algorithm>
#include <utility>

namespace kuv::persistence::detail {

// The source loses its cache pointer, so its destructor gives nothing back and the loan ends once.
StatementLease::StatementLease(StatementLease&& other) noexcept
    : m_cache(std::exchange(other.m_cache, nullptr)),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_private(std::move(other.m_private)) {}

StatementLease::~StatementLease() {
    if (m_cache) m_cache->give_back(m_statement);
}

std::optional<StatementLease> StatementCache::lend(std::string_view sql) {
    auto found = std::ranges::find_if(m_entries, [&](const Entry& entry) { return entry.sql == sql; });
    if (found == m_entries.end() || found->busy) return std::nullopt;
    found->last_use = ++m_clock;
    found->busy = true;
    return StatementLease(*this, found->statement);
}

StatementLease StatementCache::adopt(std::string sql, OwnedStatement statement) {
    const bool cached = std::ranges::any_of(m_entries, [&](const Entry& entry) { return entry.sql == sql; });
    // Eviction runs only for a new text in a full cache. With capacity 0 there is nothing to
    // evict, so the lease is private.
    if (cached || (m_entries.size() >= m_capacity && !evict_one())) return StatementLease(std::move(statement));
    sqlite3_stmt* kept = statement.release();
    m_entries.push_back(Entry{std::move(sql), kept, ++m_clock, true});
    return StatementLease(*this, kept);
}

bool StatementCache::evict_one() {
    auto oldest = m_entries.end();
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (!entry->busy && (oldest == m_entries.end() || entry->last_use < oldest->last_use)) oldest = entry;
    }
    if (oldest == m_entries.end()) return false;
    sqlite3_finalize(oldest->statement);
    m_entries.erase(oldest);
    return true;
}

void StatementCache::give_back(sqlite3_stmt* statement) {
    // Reset leaves the bound values in place, so they stay until the next use binds over them.
    sqlite3_reset(statement);
    // Looked up by pointer, because an eviction during the loan may have shifted the entries.
    auto found = std::ranges::find(m_entries, statement, &Entry::statement);
    if (found != m_entries.end()) found->busy = false;
}

void StatementCache::clear() {
    for (const Entry& entry : m_entries) sqlite3_finalize(entry.statement);
    m_entries.clear();
}

} // namespace kuv::persistence::detail
