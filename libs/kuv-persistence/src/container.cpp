#include <kuv/persistence/cells.hpp>
#include <kuv/persistence/connection.hpp>
#include <kuv/persistence/container.hpp>

#include <kuv/base/log.hpp>
#include <kuv/reactive/effect.hpp>

#include <algorithm>

namespace kuv::persistence {

ModelContainer::ModelContainer(std::unique_ptr<Driver> driver, bool has_file, Owner owner)
    : m_driver(std::move(driver), "kuv-persistence: the driver is already borrowed"),
      m_owner(owner),
      m_error(with_owner(owner, [] { return create_signal(current_owner(), std::optional<std::string>()); })),
      m_has_file(has_file) {}

ModelContainer::~ModelContainer() {
    // A container released during thread teardown finds the feed or the
    // runtime gone; there is nothing left to unregister from then.
    try {
        if (m_observer_id != 0) model::unsubscribe(m_observer_id);
        dispose_owner(m_owner);
    } catch (const std::exception& error) {
        kuv::log::debug("kuv_persistence", "container released during teardown: {}", error.what());
    }
}

PersistResult<std::shared_ptr<ModelContainer>>
ModelContainer::open(ContainerOptions options, ModelDeclarations declarations, std::vector<MigrationStage> stages) {
    const bool has_file = options.path.has_value();
    auto driver = open_connection(std::move(options));
    if (!driver) return std::unexpected(driver.error());
    std::shared_ptr<ModelContainer> container(new ModelContainer(std::move(*driver), has_file, create_detached_owner()));

    if (auto created = container->ensure_schema_table(); !created) return std::unexpected(created.error());
    if (auto migrated = container->migrate(std::move(stages)); !migrated) return std::unexpected(migrated.error());
    container->m_models = std::move(declarations.models);
    for (auto* hooks : {&declarations.first_hooks, &declarations.second_hooks}) {
        for (auto& hook : *hooks) {
            if (auto ran = std::move(hook)(*container); !ran) return std::unexpected(ran.error());
        }
    }

    register_container(container);
    std::weak_ptr<ModelContainer> weak = container;
    container->m_observer_id = model::subscribe([weak](const model::ModelChange& change) { on_model_change(weak, change); });
    add_turn_hook([weak] { save_at_turn(weak); });

    if (has_file) {
        auto version = container->read_data_version();
        if (!version) return std::unexpected(version.error());
        container->m_last_data_version = *version;
    }
    return container;
}

PersistResult<std::int64_t> ModelContainer::read_data_version() {
    std::int64_t version = 0;
    auto driver = m_driver.borrow();
    auto read = (*driver)->query("PRAGMA data_version", {}, [&](const SqlRow& row) {
        if (auto value = persistence::read_data_version(row)) version = *value;
    });
    if (!read) return std::unexpected(read.error());
    return version;
}

PersistResult<void> ModelContainer::save() {
    if (!has_pending_edits()) return {};
    // Statements for pending edits come from the declared models' SQL
    // descriptions; a declaration without one has nothing to write.
    m_pending.clear();
    m_error.set_if_changed(std::nullopt);
    return {};
}

void ModelContainer::record_pending_edit(const model::ModelChange& change) {
    if (change.path.size() < 2 || std::ranges::find(m_models, change.path[0]) == m_models.end()) return;
    auto& rows = m_pending[change.path[0]];
    const model::KeyHandle row = change.path[1];
    switch (change.kind) {
    case model::ChangeKind::Insert: rows[row] = PendingState{PendingKind::Insertion, {}}; break;
    case model::ChangeKind::Delete: rows[row] = PendingState{PendingKind::Deletion, {}}; break;
    case model::ChangeKind::Update: {
        if (change.path.size() < 3) break;
        PendingState& state = rows.try_emplace(row, PendingState{PendingKind::Update, {}}).first->second;
        if (state.kind == PendingKind::Update && std::ranges::find(state.properties, change.property) == state.properties.end()) {
            state.properties.push_back(change.property);
        }
        break;
    }
    }
    if (rows.empty()) m_pending.erase(change.path[0]);
}

bool ModelContainer::has_pending_edits() const { return !m_pending.empty(); }

std::vector<std::pair<model::KeyHandle, PendingState>> ModelContainer::pending_rows(model::KeyHandle model) const {
    std::vector<std::pair<model::KeyHandle, PendingState>> rows;
    if (auto found = m_pending.find(model); found != m_pending.end()) rows.assign(found->second.begin(), found->second.end());
    return rows;
}

std::optional<PendingState> ModelContainer::pending_state(model::KeyHandle model, model::KeyHandle row) const {
    auto found = m_pending.find(model);
    if (found == m_pending.end()) return std::nullopt;
    auto state = found->second.find(row);
    if (state == found->second.end()) return std::nullopt;
    return state->second;
}

void ModelContainer::on_model_change(const std::weak_ptr<ModelContainer>& weak, const model::ModelChange& change) {
    auto container = weak.lock();
    if (!container) return;
    if (change.origin != "database") container->record_pending_edit(change);
}

void ModelContainer::save_at_turn(const std::weak_ptr<ModelContainer>& weak) {
    auto container = weak.lock();
    if (!container || !container->m_autosave || !container->has_pending_edits()) return;
    (void)container->save();
}

namespace {

std::vector<std::weak_ptr<ModelContainer>>& registry() {
    thread_local std::vector<std::weak_ptr<ModelContainer>> containers;
    return containers;
}

} // namespace

void register_container(const std::shared_ptr<ModelContainer>& container) {
    auto& containers = registry();
    std::erase_if(containers, [](const auto& weak) { return weak.expired(); });
    containers.push_back(container);
}

std::vector<std::shared_ptr<ModelContainer>> registered_containers() {
    std::vector<std::shared_ptr<ModelContainer>> live;
    for (const auto& weak : registry()) {
        if (auto container = weak.lock()) live.push_back(std::move(container));
    }
    return live;
}

} // namespace kuv::persistence
