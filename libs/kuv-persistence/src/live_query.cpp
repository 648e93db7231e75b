/*
 * Keeps the keys or the count of a query current as models change. A query comes from a model
 * description or from raw SQL, is registered with the container and is run once at creation. Model
 * changes only set flags in mark_for_change, and after_commit reruns a flagged query once the
 * statements have been carried out. refresh raises the version signal only when the result
 * differs, leaving key changes in m_pending, and reports errors both to the container and through
 * its own signal.
 */
#include <kuv/persistence/cells.hpp>
#include <kuv/persistence/key_sql.hpp>
#include <kuv/persistence/live_query.hpp>
#include <kuv/persistence/queries/evaluate.hpp>
#include <kuv/persistence/record_sql.hpp>

#include <kuv/base/log.hpp>
#include <kuv/reactive/effect.hpp>

#include <algorithm>

namespace kuv::persistence {

namespace {

template <class T>
bool contains(const std::vector<T>& list, const T& item) {
    return std::ranges::find(list, item) != list.end();
}

// The changed column of a field change: the column stored for the field, or
// one that matches no name when the field is unknown.
std::optional<std::string> changed_column(const model::ModelChange& change, const ModelRegistry& registry) {
    // A path of fewer than three parts names no single field. mark_for_change takes an update
    // without a column as touching the whole record.
    if (change.path.size() < 3) return std::nullopt;
    auto model = registry.find(change.path[0]);
    if (model == registry.end()) return std::nullopt;
    auto field = std::ranges::find(model->second.fields, change.property);
    if (field == model->second.fields.end()) return std::string();
    return model->second.columns[static_cast<std::size_t>(field - model->second.fields.begin())];
}

} // namespace

// Both signal initialisers read m_owner, so the class must declare it before them.
LiveQuery::LiveQuery(bool is_count)
    : m_is_count(is_count),
      m_owner(create_detached_owner()),
      m_version(with_owner(m_owner, [] { return create_signal(current_owner(), std::uint64_t{0}); })),
      m_error(with_owner(m_owner, [] { return create_signal(current_owner(), std::optional<PersistenceError>()); })) {}

LiveQuery::~LiveQuery() {
    try {
        dispose_owner(m_owner);
    } catch (const std::exception& error) {
        kuv::log::debug("kuv_persistence", "live query released during teardown: {}", error.what());
    }
}

std::shared_ptr<LiveQuery> LiveQuery::of_model(ModelContainer& container, std::string model_name, Query query,
                                               bool is_count, Watch watch) {
    std::shared_ptr<LiveQuery> live(new LiveQuery(is_count));
    live->m_model = model_type(model_name);
    live->m_model_name = std::move(model_name);
    // Collected before the query is moved away below. These columns decide which records match and
    // in what order, so an update to a column outside them and the watched ones need not rerun the
    // query. Sort terms with a rank are left out.
    live->m_query_columns = needed_columns(query.predicate);
    for (const auto& term : query.sort) {
        if (!term.rank && !contains(live->m_query_columns, term.column)) live->m_query_columns.push_back(term.column);
    }
    live->m_query = std::move(query);
    live->m_watched_columns = std::move(watch.columns);
    live->m_watched_relations = std::move(watch.relations);
    container.register_live_query(live);
    live->refresh(container);
    return live;
}

// The SQL is not examined for what it reads. The given tables alone decide which changes and
// statements cause a rerun, so the caller must list each table that matters.
std::shared_ptr<LiveQuery> LiveQuery::raw(ModelContainer& container, std::string sql, SqlParams params,
                                          std::vector<std::string> tables, bool is_count) {
    std::shared_ptr<LiveQuery> live(new LiveQuery(is_count));
    live->m_sql = std::move(sql);
    live->m_params = std::move(params);
    live->m_tables = std::move(tables);
    container.register_live_query(live);
    live->refresh(container);
    return live;
}

void LiveQuery::mark_for_change(const model::ModelChange& change, const ModelRegistry& registry) {
    // A query already marked will be rerun anyway, so later changes need no look.
    if (m_dirty || change.path.empty()) return;
    const model::KeyHandle type = change.path[0];
    // With no_key as second part the path names neither a record nor the type alone. Name and
    // column then stay empty, and a raw query ignores the change.
    const bool record_or_type = change.path.size() == 1 || change.path[1] != model::no_key;
    auto registered = registry.find(type);
    std::optional<std::string> name;
    std::optional<std::string> column;
    if (record_or_type && registered != registry.end()) {
        name = registered->second.name;
        column = changed_column(change, registry);
    }
    if (m_sql) {
        if (name && contains(m_tables, *name)) m_dirty = true;
        return;
    }
    bool marks = false;
    if (m_model == type) {
        switch (change.kind) {
        case model::ChangeKind::Insert:
        case model::ChangeKind::Delete: marks = true; break;
        case model::ChangeKind::Update:
            // Without a column the change cannot be narrowed down, so it marks the query. A field
            // unknown to the model arrives as an empty column name, which is meant to match
            // nothing and so does not mark.
            marks = change.path.size() == 1 || !column || contains(m_query_columns, *column) ||
                    contains(m_watched_columns, *column);
            break;
        default: marks = change.path.size() == 1; break;
        }
    }
    // Both flags are set because refresh clears only m_dirty. If the query is rerun between the
    // change and the commit, m_dirty_by_model still makes after_commit read it again.
    if (marks || concerned_relation(change, column)) m_dirty = m_dirty_by_model = true;
}

bool LiveQuery::concerned_relation(const model::ModelChange& change, const std::optional<std::string>& column) const {
    const model::KeyHandle type = change.path[0];
    return std::ranges::any_of(m_watched_relations, [&](const RelatedModelWatch& watch) {
        // A change of the junction type counts whatever its kind. For the related model itself, an
        // update of one record counts only when it hits a watched field or column.
        if (watch.through && watch.through_model == type) return true;
        if (watch.model != type) return false;
        if (change.path.size() == 1) return true;
        switch (change.kind) {
        case model::ChangeKind::Update:
            if (contains(watch.fields, change.property)) return true;
            return column && contains(watch.columns, *column);
        case model::ChangeKind::Insert:
        case model::ChangeKind::Delete: return true;
        default: return false; // a relation announcement concerns only the junction
        }
    });
}

void LiveQuery::after_commit(ModelContainer& container, const std::vector<std::string>& statements) {
    // The single | evaluates both sides, so both flags are cleared. With || a set m_dirty would
    // leave m_dirty_by_model standing and cause a needless rerun at the next commit.
    const bool flagged = std::exchange(m_dirty, false) | std::exchange(m_dirty_by_model, false);
    if (flagged) {
        refresh(container);
        return;
    }
    // Model queries rely on the flags alone. Raw ones also compare their tables with the targets
    // of the committed statements, and the first match is enough for one rerun.
    if (!m_sql) return;
    for (const auto& statement : statements) {
        auto target = statement_target(statement);
        if (target && contains(m_tables, *target)) {
            refresh(container);
            return;
        }
    }
}

// Raw queries are matched by table name and model queries by type handle, so the caller supplies
// both lists.
bool LiveQuery::reads_any(const std::vector<model::KeyHandle>& types, const std::vector<std::string>& names) const {
    if (m_sql) return std::ranges::any_of(m_tables, [&](const std::string& table) { return contains(names, table); });
    if (contains(types, m_model)) return true;
    return std::ranges::any_of(m_watched_relations, [&](const RelatedModelWatch& watch) {
        return contains(types, watch.model) || (watch.through && contains(types, watch.through_model));
    });
}

void LiveQuery::refresh(ModelContainer& container) {
    // Cleared before the run, so that a mark set by a reaction to the signals below is not lost.
    m_dirty = false;
    std::uint64_t count = m_count;
    auto ran = run(container, count);
    // On failure the old keys, count and version stay in place, and readers learn of it through
    // the error signal.
    if (!ran) {
        container.report(ran.error());
        m_error.set(ran.error());
        return;
    }
    m_error.set_if_changed(std::nullopt);
    if (m_is_count) {
        if (count == m_count) return;
        m_count = count;
    } else {
        KeyDiff diff = diff_keys(m_keys, std::move(*ran));
        if (diff.kind == KeyDiff::Kind::Unchanged) return;
        if (diff.kind == KeyDiff::Kind::Reload) {
            // A reload replaces changes gathered so far, and later changes do not replace a
            // pending reload. Otherwise changes add up: runs that find 2 and then 1 leave 3 in the
            // list.
            m_pending = {PendingKind::Reload, {}};
        } else if (m_pending.kind != PendingKind::Reload) {
            m_pending.kind = PendingKind::Changes;
            m_pending.changes.insert(m_pending.changes.end(), diff.changes.begin(), diff.changes.end());
        }
    }
    // Read untracked, so that a refresh made inside an effect does not make that effect depend on
    // the version it raises.
    m_version.set(m_version.get_untracked() + 1);
}

PersistResult<std::vector<model::KeyHandle>> LiveQuery::run(ModelContainer& container, std::uint64_t& count) {
    if (!m_sql) return run_model(container, count);
    std::vector<model::KeyHandle> keys;
    auto driver = container.driver();
    if (auto ran = (*driver)->query(*m_sql, m_params, collect_keys(keys)); !ran) return std::unexpected(ran.error());
    count = keys.size();
    return keys;
}

PersistResult<std::vector<model::KeyHandle>> LiveQuery::run_model(ModelContainer& container, std::uint64_t& count) {
    // A model of a detached schema has no rows to count; its SQL would fail.
    const auto& registry = container.registry();
    if (const auto registered = registry.find(m_model);
        registered != registry.end() && !container.schema_available(registered->second.schema)) {
        count = 0;
        return std::vector<model::KeyHandle>{};
    }
    const CatalogValue catalog = container.catalog();
    // No limit becomes the largest value, so the comparisons below need no special case.
    const std::uint64_t limit = m_query.limit.value_or(std::numeric_limits<std::uint64_t>::max());
    std::vector<model::KeyHandle> keys;
    auto built = m_is_count ? count_statement(m_model_name, m_query, catalog) : key_statement(m_model_name, m_query, catalog);
    if (built) {
        auto driver = container.driver();
        PersistResult<void> ran;
        if (m_is_count) {
            PersistResult<std::int64_t> counted = 0;
            ran = (*driver)->query(built->sql, built->params, [&](const SqlRow& row) { counted = read_count(row); });
            if (ran && !counted) return std::unexpected(counted.error());
            // The limit caps the count here, and a negative count is taken as 0: 120 rows with a
            // limit of 50 give 50.
            if (ran) count = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(*counted, 0)), limit);
        } else {
            ran = (*driver)->query(built->sql, built->params, collect_keys(keys));
        }
        if (!ran) return std::unexpected(ran.error());
        return keys;
    }
    // Only an unavailable fold function has a fallback; other build errors go back to the caller.
    if (built.error().kind != QueryError::Kind::FoldUnavailable) return std::unexpected(built.error().to_persistence_error());

    auto fallback = fallback_statement(m_model_name, m_query, catalog);
    if (!fallback) return std::unexpected(fallback.error().to_persistence_error());
    auto driver = container.driver();
    // The fallback tests the predicate here, on the fetched cells, with the key in the first one.
    // A row is left out if its key cannot be converted or the result is anything but Truth::True.
    auto ran = (*driver)->query(fallback->statement.sql, fallback->statement.params, [&](const SqlRow& row) {
        const std::vector<SqlValue> cells = row_cells(row);
        auto key = key_from_sql(row.get(0));
        if (!key) return;
        if (evaluate(m_query.predicate, *key, RowLookup(fallback->fetched_columns, cells)) == Truth::True) {
            keys.push_back(*key);
        }
    });
    if (!ran) return std::unexpected(ran.error());
    // The limit is applied after the filter, since only now is it known which rows match. Seven
    // matches with a limit of 5 give a count of 5 and the first five keys.
    count = std::min<std::uint64_t>(keys.size(), limit);
    if (keys.size() > limit) keys.resize(limit);
    return keys;
}

} // namespace kuv::persistence
