// A small model type for the model-layer tests: records held in memory by
// key, described to the container by a registration.
#pragma once

#include <kuv/persistence/key_sql.hpp>
#include <kuv/persistence/model_registration.hpp>

#include <functional>
#include <map>
#include <memory>

namespace kuv::persistence::fixtures {

// The registration's operations work directly on this object's records, so tests can fill or
// inspect them from outside. Those operations hold a pointer to the model: it must stay at its
// address, alive, for as long as they are called.
struct MemoryModel {
    ModelRegistration shape; // names and columns; operations are filled by registration()
    std::map<model::KeyHandle, std::vector<SqlValue>> records;
    std::vector<std::vector<std::vector<SqlValue>>> applied; // rows handed to apply_rows
    std::function<void()> after_apply;                       // runs after each apply_rows when set

    model::KeyHandle type() const { return model_type(shape.name); }

    // Copies shape, so later edits to it do not reach a registration already made. Needs at least
    // one key column and uses the first alone.
    ModelRegistration registration() {
        ModelRegistration r = shape;
        const std::string key = quote_ident(shape.key_columns.front());
        // Captures the quoted key name by value, so this clause works even after the model is
        // gone.
        r.key_clause = [key](model::KeyHandle handle) { return SqlCondition{key + " = ?", {key_to_sql(handle)}}; };
        r.loaded_keys = [this] {
            std::vector<model::KeyHandle> keys;
            for (const auto& [handle, values] : records) keys.push_back(handle);
            return keys;
        };
        // Logs the whole batch, then stores each row under the key in its first cell. A row whose
        // key does not convert is skipped, though it stays in the log. The result tells whether a
        // stored row changed.
        r.apply_rows = [this](const std::vector<std::vector<SqlValue>>& rows) -> PersistResult<bool> {
            applied.push_back(rows);
            bool changed = false;
            for (const auto& row : rows) {
                auto handle = key_from_sql(row.at(0));
                if (!handle) continue;
                // A new key starts as an empty vector here, which differs from the incoming row,
                // so an insert counts as a change.
                auto& held = records[*handle];
                changed = changed || held != row;
                held = row;
            }
            // Runs once the records are updated, so the callback sees the new rows.
            if (after_apply) after_apply();
            return changed;
        };
        r.stored_rows = [this] {
            return std::vector<std::pair<model::KeyHandle, std::vector<SqlValue>>>(records.begin(), records.end());
        };
        r.record_values = [this](model::KeyHandle handle) -> std::optional<std::vector<SqlValue>> {
            auto found = records.find(handle);
            if (found == records.end()) return std::nullopt;
            return found->second;
        };
        r.held_count = [this] { return static_cast<std::uint64_t>(records.size()); };
        // Takes candidates in the order given until count are gone. erase returns 0 for a key not
        // held, so with 4 and 7 held, candidates 4, 9, 7 and a count of 2 evict 4 and 7.
        r.evict = [this](const std::vector<model::KeyHandle>& candidates, std::uint64_t count) {
            std::uint64_t evicted = 0;
            for (auto handle : candidates) {
                if (evicted == count) break;
                evicted += records.erase(handle);
            }
            return evicted;
        };
        r.holds = [this](model::KeyHandle handle) { return records.contains(handle); };
        return r;
    }
};

// id (key), title, done, note (deferred)
inline MemoryModel task_model(std::string name = "task") {
    MemoryModel m;
    m.shape.name = name;
    m.shape.table = name;
    m.shape.key_columns = {"id"};
    m.shape.columns = {"id", "title", "done", "note"};
    m.shape.fields = {"id", "title", "done", "note"};
    m.shape.deferred = {false, false, false, true};
    return m;
}

// Cells follow the column order of task_model; the id must come first because apply_rows reads the
// key there.
inline std::vector<SqlValue> task_row(std::int64_t id, std::string title, std::int64_t done = 0, SqlValue note = {}) {
    return {SqlValue::integer(id), SqlValue::text(std::move(title)), SqlValue::integer(done), std::move(note)};
}

} // namespace kuv::persistence::fixtures
