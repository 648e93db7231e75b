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
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/base/once_fn.hpp>
#include <kuv/model/change_feed.hpp>
#include <kuv/persistence/driver.hpp>
#include <kuv/persistence/options.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/signal.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv::persistence {

class ModelContainer;

// One step of the schema's history; the migration runs inside the stage's
// transaction with the connection itself.
struct MigrationStage {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    OnceFn<PersistResult<void>(Driver&)> migrate;
};

using OpenHook = OnceFn<PersistResult<void>(ModelContainer&)>;

struct ModelDeclarations {
    // The declared model types, by the handle of their name. Changes of other
    // models are not recorded as pending edits.
    std::vector<model::KeyHandle> models;
    std::vector<OpenHook> first_hooks;
    std::vector<OpenHook> second_hooks;
};

enum class PendingKind : std::uint8_t { Insertion, Update, Deletion };

struct PendingState {
    PendingKind kind = PendingKind::Update;
    std::vector<std::string> properties; // changed properties of an update
    friend bool operator==(const PendingState&, const PendingState&) = default;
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

    // Writes the pending model edits and clears them; with nothing pending it
    // runs no SQL.
    PersistResult<void> save();

    [[nodiscard]] bool has_file() const { return m_has_file; }
    [[nodiscard]] std::optional<std::int64_t> last_data_version() const { return m_last_data_version; }
    [[nodiscard]] std::uint64_t observer_id() const { return m_observer_id; }
    [[nodiscard]] bool autosave() const { return m_autosave; }
    void set_autosave(bool on) { m_autosave = on; }

    // The text of the last failure of a background step, or none; a reactive
    // signal owned by the container, so views can show it.
    [[nodiscard]] Signal<std::optional<std::string>> error_signal() const { return m_error; }

    void record_pending_edit(const model::ModelChange& change);
    [[nodiscard]] bool has_pending_edits() const;
    [[nodiscard]] std::vector<std::pair<model::KeyHandle, PendingState>> pending_rows(model::KeyHandle model) const;
    [[nodiscard]] std::optional<PendingState> pending_state(model::KeyHandle model, model::KeyHandle row) const;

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
    PersistResult<std::int64_t> read_data_version();

    BorrowCell<std::unique_ptr<Driver>> m_driver;
    std::vector<model::KeyHandle> m_models;
    std::map<model::KeyHandle, std::map<model::KeyHandle, PendingState>> m_pending;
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
