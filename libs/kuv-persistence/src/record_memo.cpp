/*
 * Holds column values keyed by type, record and column under a size budget. New values join the
 * map and the back of m_order, and keys are then taken from its front until the total fits.
 * m_total is the sum of the sizes in m_entries, so entries leave through erase, which keeps both
 * in step.
 */
#include <kuv/persistence/record_memo.hpp>

namespace kuv::persistence {

void RecordMemo::remember(model::KeyHandle type, DeferredValue value) {
    if (value.size > m_budget) return;
    Key key{type, value.record, std::move(value.column)};
    if (auto earlier = m_entries.find(key); earlier != m_entries.end()) erase(earlier);
    m_total += value.size;
    m_entries.emplace(key, Entry{std::move(value.value), value.size});
    m_order.push_back(std::move(key));
    while (m_total > m_budget && !m_order.empty()) {
        auto oldest = m_entries.find(m_order.front());
        m_order.pop_front();
        // The forget methods leave their keys in m_order, so a key taken from the front may have
        // no entry.
        if (oldest != m_entries.end()) erase(oldest);
    }
}

const SqlValue* RecordMemo::find(model::KeyHandle type, model::KeyHandle record, std::string_view column) const {
    auto found = m_entries.find(Key{type, record, std::string(column)});
    // The pointer refers into the map and dangles once that entry is erased.
    return found == m_entries.end() ? nullptr : &found->second.value;
}

void RecordMemo::forget_record(model::KeyHandle type, model::KeyHandle record) {
    auto entry = m_entries.lower_bound(Key{type, record, std::string()});
    while (entry != m_entries.end() && std::get<0>(entry->first) == type && std::get<1>(entry->first) == record) {
        // The iterator moves on before its old position is erased and becomes invalid.
        erase(entry++);
    }
}

void RecordMemo::forget_type(model::KeyHandle type) {
    auto entry = m_entries.lower_bound(Key{type, 0, std::string()});
    while (entry != m_entries.end() && std::get<0>(entry->first) == type) erase(entry++);
}

void RecordMemo::erase(std::map<Key, Entry>::iterator entry) {
    m_total -= entry->second.size;
    m_entries.erase(entry);
}

} // namespace kuv::persistence
