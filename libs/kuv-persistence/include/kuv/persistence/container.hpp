// The model container: one open database shared by everything that uses it.
// Opening creates the schema-version table, brings the database to the
// build's version through the migration stages (or refuses a newer one), runs
// the open hooks and registers the container with the thread's registry, the
// model change feed and the end-of-turn save.
//
//   auto container = ModelContainer::open(in_memory_options(), {}, {});
//   if (!container) report(container.error());
//   (*container)->save();
//   { auto driver = (*container)->driver(); driver->execute("...", {}); }
//
// A stage that ends above the database's version without starting at it is
// refused (also one that starts below it): running it would skip or repeat a
// step of the history. Stages that end at or below the version are skipped.
//
// The error signal lives under a detached owner that the container disposes
// when it is released, as live queries hold their signals. Pending edits are
// noted only for declared models; a container that declares none (the
// planner's) runs no SQL on save and only refreshes flagged live queries.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/once_fn.hpp>
#include <kuv/model/change_feed.hpp>
#include <kuv/persistence/driver.hpp>
#include <kuv/persistence/options.hpp>
#include <kuv/persistence/pending_edits.hpp>
#include <kuv/persistence/queries/catalog.hpp>
#include <kuv/persistence/record_memo.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::persistence {

class ModelContainer;
class LiveQuery;
class OneToManyRelation;
class ManyToManyRelation;

// One step of the schema's history; the migration runs inside the stage's
// transaction with the connection itself.
struct MigrationStage {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    OnceFn<PersistResult<void>(Driver&)> migrate;
};

using OpenHook = OnceFn<PersistResult<void>(ModelContainer&)>;

struct ModelDeclarations {
    // The declared model types; a model's type identifier is model_type of
    // its name. Changes of other models are not recorded as pending edits.
    std::vector<ModelRegistration> models;
    RelationDeclarations relations;
    std::vector<OpenHook> first_hooks;
    std::vector<OpenHook> second_hooks;
};

// Models whose committed state must be read again: the named ones, or all.
struct RefreshRequest {
    std::optional<std::vector<std::string>> names; // none: all models
};

class ModelContainer final : public std::enable_shared_from_this<ModelContainer> {
public:
    using DriverBorrow = BorrowCell<std::unique_ptr<Driver>>::Guard;

    [[nodiscard]] static PersistResult<std::shared_ptr<ModelContainer>>
    open(ContainerOptions options, ModelDeclarations declarations, std::vector<MigrationStage> stages);

    ModelContainer(const ModelContainer&) = delete;
    ModelContainer& operator=(const ModelContainer&) = delete;
    ~ModelContainer();

    // The connection, borrowed exclusively until the returned guard ends.
    // A second borrow while one is held is a programming error.
    [[nodiscard]] DriverBorrow driver() { return m_driver.borrow(); }

    // Writes the pending model edits in one transaction and brings caches
    // and live queries up to date; with nothing pending it runs no SQL. A
    // failed commit keeps its edits pending.
    PersistResult<void> save();
    // The same, giving the executed statements.
    PersistResult<std::vector<std::string>> commit_pending();

    // Reads the committed state of the named models (or all) back; refused
    // while edits are pending.
    PersistResult<void> refresh(const std::optional<std::vector<std::string>>& names = std::nullopt);
    // Asks for a refresh after the next commit; a failing one leaves the
    // container stale, so the commit after refreshes again: before it writes
    // when nothing is pending, after it has written its edits otherwise.
    void request_refresh(RefreshRequest request) { m_refresh_request = std::move(request); }
    [[nodiscard]] bool stale() const { return m_stale; }
    // Reads held records of the named models (or all) back; whether any changed.
    PersistResult<bool> reload(const std::optional<std::vector<std::string>>& names);
    // Notes a model table that changed underneath without a model edit.
    void queue_reload(const std::string& model_name);
    [[nodiscard]] bool reloading() const { return m_reloading; }

    [[nodiscard]] const ModelRegistry& registry() const { return m_registry; }
    [[nodiscard]] CatalogValue catalog() const;
    [[nodiscard]] const RecordMemo& record_memo() const { return m_memo; }
    void set_row_cache_limit(std::uint64_t limit) { m_row_cache_limit = limit; }
    // Lets go of records of a type that holds too many, never of records with
    // pending edits.
    void trim_row_cache(model::KeyHandle type);

    // The schemas attached to the connection, as whoever attaches them notes
    // them: a model query on a model of a schema other than "main" and "temp"
    // runs only while its schema is listed, and answers nothing otherwise.
    void note_schema_attached(std::string name);
    void note_schema_detached(std::string_view name);
    [[nodiscard]] bool schema_available(const std::optional<std::string>& schema);

    [[nodiscard]] bool has_file() const { return m_has_file; }
    [[nodiscard]] std::optional<std::int64_t> last_data_version() const { return m_last_data_version; }
    [[nodiscard]] std::uint64_t observer_id() const { return m_observer_id; }
    [[nodiscard]] bool autosave() const { return m_autosave; }
    void set_autosave(bool on) { m_autosave = on; }

    // The text of the last failure of a background step, or none; a reactive
    // signal owned by the container, so views can show it.
    [[nodiscard]] Signal<std::optional<std::string>> error_signal() const { return m_error; }

    // Sets the error signal to "{kind}: {message}".
    void report(const PersistenceError& error);
    void report_text(std::string text);

    // Wired relations see every model change after the live queries; their
    // caches are dropped when a model they connect is read back.
    void add_relation(std::shared_ptr<OneToManyRelation> relation) { m_one_to_many.push_back(std::move(relation)); }
    void add_relation(std::shared_ptr<ManyToManyRelation> relation) { m_many_to_many.push_back(std::move(relation)); }
    void drop_relation_caches(const std::optional<std::vector<std::string>>& names);

    // Notes the change as a pending edit (unless it came from the database)
    // and marks the live queries it concerns.
    void note_change(const model::ModelChange& change);
    [[nodiscard]] bool has_pending_edits() const { return !m_pending.empty(); }
    [[nodiscard]] const PendingEdits& pending_edits() const { return m_pending; }

    // What the relation layer reads of pending edits, and its own queries.
    [[nodiscard]] std::optional<RecordEdit> pending_edit(model::KeyHandle type, model::KeyHandle key) const;
    [[nodiscard]] std::vector<std::pair<model::KeyHandle, RecordEdit>> pending_edits_of_type(model::KeyHandle type) const;
    PersistResult<std::vector<model::KeyHandle>> query_keys(std::string_view sql, const SqlParams& params);
    // Failures go to the error signal and give an empty result.
    std::vector<model::KeyHandle> query_keys_reporting(std::string_view sql, const SqlParams& params);
    std::optional<double> query_position(std::string_view sql, const SqlParams& params);

    // Live queries are held weakly, in registration order.
    void register_live_query(const std::weak_ptr<LiveQuery>& query) { m_live_queries.push_back(query); }

    // The schema-version steps of opening, exposed for the model layer.
    PersistResult<void> ensure_schema_table();
    PersistResult<void> migrate(std::vector<MigrationStage> stages);

    // The change-feed observer and the end-of-turn hook that opening
    // registers; both do nothing once the container is gone. The hook runs
    // after every pass of the reactive runtime over its pending effects.
    static void on_model_change(const std::weak_ptr<ModelContainer>& weak, const model::ModelChange& change);
    static void save_at_turn(const std::weak_ptr<ModelContainer>& weak);

private:
    ModelContainer(std::unique_ptr<Driver> driver, bool has_file, Owner owner);
    PersistResult<void> run_stage(std::uint32_t version, OnceFn<PersistResult<void>(Driver&)>* migration);
    PersistResult<std::optional<std::int64_t>> read_data_version();
    // Whether the connection offers kuv_fold (an open hook may have removed it).
    bool probe_fold();
    PersistResult<void> run_in_transaction(const std::vector<SqlStatement>& statements);
    PersistResult<void> after_commit(const PendingEdits& written, const std::vector<std::string>& executed);
    void remember_deferred(const PendingEdits& written);
    PersistResult<void> apply_refresh_request();
    // A refresh once the statements have landed; a failure is reported and
    // returned as CommittedRefreshFailed, and the container stays stale.
    PersistResult<void> refresh_after_commit(const std::optional<std::vector<std::string>>& names);
    [[nodiscard]] std::vector<std::shared_ptr<LiveQuery>> live_queries();
    void refresh_live_queries_for(const std::vector<std::string>& names);

    BorrowCell<std::unique_ptr<Driver>> m_driver;
    BorrowCell<std::vector<std::string>> m_attached_schemas{{}, "kuv-persistence: the attached schemas are in use"};
    ModelRegistry m_registry;
    RelationDeclarations m_relations;
    bool m_fold_available = true;
    PendingEdits m_pending;
    bool m_committing = false;
    bool m_stale = false;
    bool m_reloading = false;
    std::vector<std::string> m_reload_queue;
    std::optional<RefreshRequest> m_refresh_request;
    RecordMemo m_memo{33554432};
    std::uint64_t m_row_cache_limit = 8192;
    std::map<model::KeyHandle, std::uint64_t> m_trim_marks;
    std::vector<std::weak_ptr<LiveQuery>> m_live_queries;
    std::vector<std::shared_ptr<OneToManyRelation>> m_one_to_many;
    std::vector<std::shared_ptr<ManyToManyRelation>> m_many_to_many;
    Owner m_owner; // detached: lives as long as the container
    Signal<std::optional<std::string>> m_error;
    bool m_has_file;
    bool m_autosave = true;
    std::optional<std::int64_t> m_last_data_version;
    std::uint64_t m_observer_id = 0;
};

// The thread's registry: drops entries whose container is gone, then appends.
void register_container(const std::shared_ptr<ModelContainer>& container);
// The live containers opened on this thread, in registration order.
std::vector<std::shared_ptr<ModelContainer>> registered_containers();

} // namespace kuv::persistence
