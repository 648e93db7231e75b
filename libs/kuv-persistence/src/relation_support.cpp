// What the relation layer may see of the container: copies of pending
// edits, and key and position queries that report failures on the error
// signal instead of interrupting a model change.
#include <kuv/persistence/cells.hpp>
#include <kuv/persistence/container.hpp>

namespace kuv::persistence {

// Returns a copy, so the caller's edit stays valid and unchanged when the pending set moves on.
std::optional<RecordEdit> ModelContainer::pending_edit(model::KeyHandle type, model::KeyHandle key) const {
    auto found = m_pending.record_edits.find(RecordId{type, key});
    if (found == m_pending.record_edits.end()) return std::nullopt;
    return found->second;
}

std::vector<std::pair<model::KeyHandle, RecordEdit>> ModelContainer::pending_edits_of_type(model::KeyHandle type) const {
    std::vector<std::pair<model::KeyHandle, RecordEdit>> edits;
    auto keys = m_pending.keys_by_type.find(type);
    if (keys == m_pending.keys_by_type.end()) return edits;
    for (auto key : keys->second) {
        // keys_by_type serves only as an index here; a key without an entry in record_edits is
        // skipped.
        if (auto edit = pending_edit(type, key)) edits.emplace_back(key, std::move(*edit));
    }
    return edits;
}

PersistResult<std::vector<model::KeyHandle>> ModelContainer::query_keys(std::string_view sql, const SqlParams& params) {
    std::vector<model::KeyHandle> keys;
    auto driver = m_driver.borrow();
    auto ran = (*driver)->query(sql, params, collect_keys(keys));
    // Keys collected before a failure are discarded, so a caller never gets a partial list.
    if (!ran) return std::unexpected(ran.error());
    return keys;
}

std::vector<model::KeyHandle> ModelContainer::query_keys_reporting(std::string_view sql, const SqlParams& params) {
    auto keys = query_keys(sql, params);
    if (keys) return std::move(*keys);
    // The failure goes to the error signal and the caller gets an empty list, so the result alone
    // does not tell a failure from a query without matches.
    report(keys.error());
    return {};
}

std::optional<double> ModelContainer::query_position(std::string_view sql, const SqlParams& params) {
    std::optional<double> position;
    // The lambda limits the borrow of the driver to the query, so it has ended before report runs.
    auto ran = [&] {
        auto driver = m_driver.borrow();
        return (*driver)->query(sql, params, [&](const SqlRow& row) {
            // If several rows yield a position, the last one wins. A row that yields none leaves
            // the earlier value in place.
            if (auto read = read_position(row)) position = read;
        });
    }();
    // nullopt comes back both when no position was read and when the query failed; only the
    // failure is reported.
    if (ran) return position;
    report(ran.error());
    return std::nullopt;
}

} // namespace kuv::persistence
