// Saving a container: the pending edits become statements run in one
// transaction; on failure they are put back under the edits noted since,
// on success the row cache, the record memo, tables that changed underneath
// and the live queries are brought up to date.
#include <kuv/persistence/container.hpp>
#include <kuv/persistence/edit_statements.hpp>
#include <kuv/persistence/live_query.hpp>

#include <algorithm>

namespace kuv::persistence {

namespace {

constexpr int read_back_passes = 16;

} // namespace

PersistResult<void> ModelContainer::save() {
    auto committed = commit_pending();
    if (!committed) return std::unexpected(committed.error());
    return {};
}

PersistResult<std::vector<std::string>> ModelContainer::commit_pending() {
    // A save from inside a running commit (a callback during its statements) waits for the next one.
    if (m_committing) return std::vector<std::string>{};
    // A stale container with edits pending writes them first and refreshes
    // after (in after_commit): a refresh would refuse to replace records that
    // carry unsaved edits, and the edits must never wait for it.
    if (m_stale && !has_pending_edits()) {
        if (auto refreshed = refresh(); !refreshed) return std::unexpected(refreshed.error());
    }
    PendingEdits taken = std::exchange(m_pending, {});
    if (taken.empty()) {
        for (const auto& query : live_queries()) query->after_commit(*this, {});
        return std::vector<std::string>{};
    }
    m_committing = true;
    const EditStatements built = build_edit_statements(taken, m_registry, false);
    auto ran = built.statements.empty() ? PersistResult<void>() : run_in_transaction(built.statements);
    m_committing = false;
    if (!ran) {
        taken.merge_newer(std::exchange(m_pending, {}));
        m_pending = std::move(taken);
        return std::unexpected(ran.error());
    }
    std::vector<std::string> executed;
    for (const auto& statement : built.statements) executed.push_back(statement.sql);
    if (auto upkept = after_commit(taken, executed); !upkept) return std::unexpected(upkept.error());
    return executed;
}

PersistResult<void> ModelContainer::run_in_transaction(const std::vector<SqlStatement>& statements) {
    auto driver = m_driver.borrow();
    if (auto begun = (*driver)->execute("BEGIN", {}); !begun) return std::unexpected(begun.error());
    auto run_all = [&]() -> PersistResult<void> {
        for (const auto& statement : statements) {
            if (auto done = (*driver)->execute(statement.sql, statement.params); !done) return std::unexpected(done.error());
        }
        if (auto done = (*driver)->execute("COMMIT", {}); !done) return std::unexpected(done.error());
        return {};
    };
    auto ran = run_all();
    if (!ran) (void)(*driver)->execute("ROLLBACK", {});
    return ran;
}

PersistResult<void> ModelContainer::after_commit(const PendingEdits& written, const std::vector<std::string>& executed) {
    m_trim_marks.clear();
    std::vector<model::KeyHandle> types = written.touched_types;
    for (const auto& id : written.touched) types.push_back(id.type);
    std::ranges::sort(types);
    types.erase(std::unique(types.begin(), types.end()), types.end());
    for (auto type : types) trim_row_cache(type);
    remember_deferred(written);

    bool read_back_failed = false;
    for (int pass = 0; pass < read_back_passes && !m_reload_queue.empty(); ++pass) {
        const std::vector<std::string> names = std::exchange(m_reload_queue, {});
        m_reloading = true;
        auto reloaded = reload(names);
        m_reloading = false;
        if (!reloaded) {
            report(reloaded.error());
            read_back_failed = true;
            break;
        }
        drop_relation_caches(names);
        refresh_live_queries_for(names);
    }
    if (!read_back_failed) m_error.set_if_changed(std::nullopt);
    for (const auto& query : live_queries()) query->after_commit(*this, executed);
    if (auto requested = apply_refresh_request(); !requested) return requested;
    return m_stale ? refresh_after_commit(std::nullopt) : PersistResult<void>();
}

void ModelContainer::remember_deferred(const PendingEdits& written) {
    std::map<model::KeyHandle, std::vector<model::KeyHandle>> keys_by_type;
    for (const auto& id : written.touched) {
        if (written.record_edits.at(id).kind == RecordEdit::Kind::Removed) {
            m_memo.forget_record(id.type, id.key);
        } else {
            keys_by_type[id.type].push_back(id.key);
        }
    }
    for (auto type : written.touched_types) {
        if (auto model = m_registry.find(type); model != m_registry.end() && model->second.loaded_keys) {
            auto& keys = keys_by_type[type];
            for (auto key : model->second.loaded_keys()) keys.push_back(key);
        }
    }
    for (auto& [type, keys] : keys_by_type) {
        auto model = m_registry.find(type);
        if (model == m_registry.end() || !model->second.has_deferred() || !model->second.deferred_values) continue;
        for (auto& value : model->second.deferred_values(keys)) m_memo.remember(type, std::move(value));
    }
}

void ModelContainer::queue_reload(const std::string& model_name) {
    if (std::ranges::find(m_reload_queue, model_name) == m_reload_queue.end()) m_reload_queue.push_back(model_name);
}

} // namespace kuv::persistence
