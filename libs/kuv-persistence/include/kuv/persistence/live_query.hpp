// A query result the container keeps current: the count of matching records
// or the ordered list of their keys. Model changes mark it, the next commit
// re-runs it, and readers are woken through `version` only when the result
// changed; a key list also carries the edits since it was last taken.
//
//   auto open = LiveQuery::of_model(*container, "task", Query{.predicate = pred::eq("done", SqlValue::integer(0))});
//   Effect([open] { open->version().get(); show(open->keys()); });
#pragma once

#include <kuv/persistence/container.hpp>
#include <kuv/persistence/queries/key_diff.hpp>
#include <kuv/persistence/queries/query_statements.hpp>

namespace kuv::persistence {

// A related model whose changes can change the result.
struct RelatedModelWatch {
    bool through = false;
    model::KeyHandle through_model = 0; // the junction model of a many-to-many relation
    model::KeyHandle model = 0;
    std::vector<std::string> fields;
    std::vector<std::string> columns;
};

class LiveQuery final {
public:
    enum class PendingKind : std::uint8_t { Idle, Changes, Reload };
    struct Pending {
        PendingKind kind = PendingKind::Idle;
        std::vector<KeyChange> changes;
    };
    struct Watch {
        std::vector<std::string> columns; // beyond those the predicate and sort read
        std::vector<RelatedModelWatch> relations;
    };

    // Registers the query with the container and runs it once.
    static std::shared_ptr<LiveQuery> of_model(ModelContainer& container, std::string model_name, Query query,
                                               bool is_count = false, Watch watch = {});
    // The SQL returns record keys in its first column and reads `tables`.
    static std::shared_ptr<LiveQuery> raw(ModelContainer& container, std::string sql, SqlParams params,
                                          std::vector<std::string> tables, bool is_count = false);

    LiveQuery(const LiveQuery&) = delete;
    LiveQuery& operator=(const LiveQuery&) = delete;
    ~LiveQuery();

    [[nodiscard]] Signal<std::uint64_t> version() const { return m_version; }
    [[nodiscard]] Signal<std::optional<PersistenceError>> error() const { return m_error; }
    [[nodiscard]] const std::vector<model::KeyHandle>& keys() const { return m_keys; }
    [[nodiscard]] std::uint64_t count() const { return m_count; }
    [[nodiscard]] bool dirty() const { return m_dirty; }
    // The changes since the last take; Idle afterwards.
    Pending take_pending() { return std::exchange(m_pending, {}); }

    // The container's side.
    void mark_for_change(const model::ModelChange& change, const ModelRegistry& registry);
    // After a commit: re-runs when marked or when a statement wrote one of a raw query's tables.
    void after_commit(ModelContainer& container, const std::vector<std::string>& statements);
    [[nodiscard]] bool reads_any(const std::vector<model::KeyHandle>& types, const std::vector<std::string>& names) const;
    void refresh(ModelContainer& container);

private:
    explicit LiveQuery(bool is_count);
    PersistResult<std::vector<model::KeyHandle>> run(ModelContainer& container, std::uint64_t& count);
    PersistResult<std::vector<model::KeyHandle>> run_model(ModelContainer& container, std::uint64_t& count);
    bool concerned_relation(const model::ModelChange& change, const std::optional<std::string>& column) const;

    std::optional<std::string> m_sql; // raw query
    SqlParams m_params;
    std::vector<std::string> m_tables;
    std::string m_model_name;
    model::KeyHandle m_model = 0;
    Query m_query;
    std::vector<std::string> m_query_columns;
    std::vector<std::string> m_watched_columns;
    std::vector<RelatedModelWatch> m_watched_relations;
    std::vector<model::KeyHandle> m_keys;
    Pending m_pending;
    std::uint64_t m_count = 0;
    bool m_is_count;
    bool m_dirty = false;
    bool m_dirty_by_model = false;
    Owner m_owner; // detached: lives as long as the query
    Signal<std::uint64_t> m_version;
    Signal<std::optional<PersistenceError>> m_error;
};

} // namespace kuv::persistence
