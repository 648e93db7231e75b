// Reading committed state back: the reload of held records, the refresh of
// named or all models, and the trimming of a type's row cache.
#include <kuv/persistence/cells.hpp>
#include <kuv/persistence/container.hpp>
#include <kuv/persistence/live_query.hpp>
#include <kuv/persistence/record_sql.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace kuv::persistence {

namespace {

// An absent list selects every model, while an empty list selects none.
bool selected(const std::optional<std::vector<std::string>>& names, const std::string& name) {
    return !names || std::ranges::find(*names, name) != names->end();
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // The comparison is made by subtraction because a + b itself could wrap around.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

// Re-reads the held records of the selected models and tells whether applying them changed
// anything. An error ends the loop at once, and models handled before it keep their new rows.
PersistResult<bool> ModelContainer::reload(const std::optional<std::vector<std::string>>& names) {
    bool changed = false;
    for (const auto& [type, model] : m_registry) {
        if (!selected(names, model.name)) continue;
        // Remembered deferred values are dropped before the checks below, so they also go for a
        // type that holds no records.
        m_memo.forget_type(type);
        if (!model.loaded_keys || !model.apply_rows) continue;
        const std::vector<model::KeyHandle> keys = model.loaded_keys();
        if (keys.empty()) continue;
        // The rows of all chunks are gathered first and applied in one call, after the borrow of
        // the driver for each statement has ended.
        std::vector<std::vector<SqlValue>> rows;
        for (const auto& statement : reload_statements(model, keys)) {
            auto driver = m_driver.borrow();
            if (auto read = (*driver)->query(statement.sql, statement.params, collect_rows(rows)); !read) {
                return std::unexpected(read.error());
            }
        }
        auto applied = model.apply_rows(rows);
        if (!applied) return std::unexpected(applied.error());
        changed = changed || *applied;
    }
    return changed;
}

void ModelContainer::refresh_live_queries_for(const std::vector<std::string>& names) {
    std::vector<model::KeyHandle> types;
    for (const auto& [type, model] : m_registry) {
        if (std::ranges::find(names, model.name) != names.end()) types.push_back(type);
    }
    for (const auto& query : live_queries()) {
        // A query is asked about both the matched types and the plain names, so a name without a
        // registered model can still count.
        if (query->reads_any(types, names)) query->refresh(*this);
    }
}

PersistResult<void> ModelContainer::refresh(const std::optional<std::vector<std::string>>& names) {
    // Reloading would overwrite models whose edits are not yet committed, so the refresh is
    // refused while any are pending.
    if (has_pending_edits()) {
        return fail(PersistenceErrorKind::Deny, "refresh committed state before making further model edits");
    }
    // Records are reloaded before the relation caches are dropped and the live queries run again,
    // so the queries work against current records.
    if (auto reloaded = reload(names); !reloaded) return std::unexpected(reloaded.error());
    drop_relation_caches(names);
    if (names) {
        refresh_live_queries_for(*names);
    } else {
        for (const auto& query : live_queries()) query->refresh(*this);
    }
    if (m_has_file) {
        auto version = read_data_version();
        if (!version) return std::unexpected(version.error());
        m_last_data_version = *version;
    }
    // Reached only when every step that can return an error has succeeded; an earlier return
    // leaves the stale flag and the error signal as they were.
    m_stale = false;
    m_error.set_if_changed(std::nullopt);
    return {};
}

PersistResult<void> ModelContainer::apply_refresh_request() {
    // The request is taken out before the work starts, so it runs once and a request made during
    // the refresh is not lost.
    auto request = std::exchange(m_refresh_request, std::nullopt);
    if (!request) return {};
    // Set before the attempt and cleared only by a successful refresh, so a failure leaves the
    // container marked stale.
    m_stale = true;
    return refresh_after_commit(request->names);
}

PersistResult<void> ModelContainer::refresh_after_commit(const std::optional<std::vector<std::string>>& names) {
    auto refreshed = refresh(names);
    if (refreshed) return {};
    const std::string text = fmt::format("{}: {}", kind_name(refreshed.error().kind), refreshed.error().message);
    // The separate kind tells the caller that the commit stands and only reading it back failed.
    // The original kind and message survive in the text.
    PersistenceError wrapped{PersistenceErrorKind::CommittedRefreshFailed, text};
    report(wrapped);
    return std::unexpected(std::move(wrapped));
}

// Evicts rows of one type once it holds clearly more than the limit. A mark per type sets the
// count that must be passed before the next attempt, so the full key list is not scanned on every
// call. The largest 64-bit value as limit turns trimming off.
void ModelContainer::trim_row_cache(model::KeyHandle type) {
    const std::uint64_t limit = m_row_cache_limit;
    auto found = m_registry.find(type);
    if (limit == std::numeric_limits<std::uint64_t>::max() || found == m_registry.end()) return;
    const ModelRegistration& model = found->second;
    if (!model.held_count || !model.loaded_keys || !model.evict) return;
    const std::uint64_t held = model.held_count();
    const std::uint64_t slack = std::clamp<std::uint64_t>(limit / 8, 64, 4096);
    auto mark = m_trim_marks.find(type);
    // With a limit of 1000 the slack is 125, so the first trim needs more than 1125 held rows.
    const bool due = mark != m_trim_marks.end() ? held > mark->second : held > saturating_add(limit, slack);
    if (!due) return;
    // The mark moves up before the work, so a return below also waits for growth. With 1200 held
    // and a slack of 125 it becomes 1200 + 150 = 1350.
    m_trim_marks[type] = saturating_add(held, std::max({slack, held / 8, std::uint64_t{1}}));

    const std::vector<model::KeyHandle> loaded = model.loaded_keys();
    const std::uint64_t excess = loaded.size() > limit ? loaded.size() - limit : 0;
    if (std::ranges::find(m_pending.touched_types, type) != m_pending.touched_types.end()) return;
    std::vector<model::KeyHandle> candidates;
    for (auto key : loaded) {
        // Records with a pending edit are never offered for eviction, as their edits still refer
        // to them.
        if (!m_pending.record_edits.contains(RecordId{type, key})) candidates.push_back(key);
    }
    const std::uint64_t evicted = model.evict(candidates, excess);
    if (evicted > 0 && model.holds) {
        // The model chooses which candidates go, so each is checked afterwards, and the memo
        // forgets those no longer held.
        for (auto key : candidates) {
            if (!model.holds(key)) m_memo.forget_record(type, key);
        }
    }
    const std::uint64_t remaining = evicted > held ? 0 : held - evicted;
    // The next mark builds on what really remained. If 1200 rows shrink to 1000 under a limit of
    // 1000, it is 1000 + 125 = 1125; if nothing could go, it stays above the held count.
    m_trim_marks[type] = saturating_add(std::max(limit, remaining), std::max({slack, remaining / 8, std::uint64_t{1}}));
}

} // namespace kuv::persistence
