#include "statement_cache.hpp"

#include <algorithm>

namespace kuv::persistence::detail {

sqlite3_stmt* StatementCache::find(std::string_view sql) {
    auto found = std::ranges::find_if(m_entries, [&](const Entry& entry) { return entry.sql == sql; });
    if (found == m_entries.end()) return nullptr;
    found->last_use = ++m_clock;
    return found->statement;
}

void StatementCache::insert(std::string sql, sqlite3_stmt* statement) {
    if (m_entries.size() == m_capacity) {
        auto oldest = std::ranges::min_element(m_entries, {}, &Entry::last_use);
        sqlite3_finalize(oldest->statement);
        m_entries.erase(oldest);
    }
    m_entries.push_back(Entry{std::move(sql), statement, ++m_clock});
}

void StatementCache::clear() {
    for (const Entry& entry : m_entries) sqlite3_finalize(entry.statement);
    m_entries.clear();
}

} // namespace kuv::persistence::detail
