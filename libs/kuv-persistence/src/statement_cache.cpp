#include "statement_cache.hpp"

#include <algorithm>

namespace kuv::persistence::detail {

sqlite3_stmt* StatementCache::find(std::string_view sql) {
    auto found = std::ranges::find_if(m_entries, [&](const auto& entry) { return entry.first == sql; });
    if (found == m_entries.end()) return nullptr;
    std::rotate(m_entries.begin(), found, found + 1);
    return m_entries.front().second;
}

void StatementCache::insert(std::string sql, sqlite3_stmt* statement) {
    if (m_entries.size() == m_capacity) {
        sqlite3_finalize(m_entries.back().second);
        m_entries.pop_back();
    }
    m_entries.emplace(m_entries.begin(), std::move(sql), statement);
}

void StatementCache::clear() {
    for (auto& [_, statement] : m_entries) sqlite3_finalize(statement);
    m_entries.clear();
}

} // namespace kuv::persistence::detail
