/*
 * Ties one database connection to the model feed. open() prepares the schema, fills the registry
 * and relations and runs the declaration hooks before it subscribes to model changes. A change
 * then passes through note_change, which records it as a pending edit, marks live queries and lets
 * relations react; the turn hook saves what is pending when autosave is on. The feed and the turn
 * hook hold weak pointers, so neither keeps a container alive. A per-thread list of weak pointers
 * makes the live containers findable.
 */
#include <kuv/persistence/cells.hpp>
#include <kuv/persistence/connection.hpp>
#include <kuv/persistence/container.hpp>

#include <kuv/persistence/live_query.hpp>
#include <kuv/persistence/many_to_many.hpp>
#include <kuv/persistence/one_to_many.hpp>

#include <kuv/base/log.hpp>
#include <kuv/reactive/effect.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kuv::persistence {

// The error signal is created under the owner parameter rather than m_owner, so it does not depend
// on the order in which the members are declared.
ModelContainer::ModelContainer(std::unique_ptr<Driver> driver, bool has_file, Owner owner)
    : m_driver(std::move(driver), "kuv-persistence: the driver is already borrowed"),
      m_owner(owner),
      m_error(with_owner(owner, [] { return create_signal(current_owner(), std::optional<std::string>()); })),
      m_has_file(has_file) {}

ModelContainer::~ModelContainer() {
    // A container released during thread teardown finds the feed or the
    // runtime gone; there is nothing left to unregister from then.
    try {
        // The id is still 0 when open() failed before subscribing; there is no subscription to
        // remove then.
        if (m_observer_id != 0) model::unsubscribe(m_observer_id);
        dispose_owner(m_owner);
    } catch (const std::exception& error) {
        kuv::log::debug("kuv_persistence", "container released during teardown: {}", error.what());
    }
}

// A failing step returns its error and lets go of the local pointer; the destructor then removes
// the subscription if one was already made.
PersistResult<std::shared_ptr<ModelContainer>>
ModelContainer::open(ContainerOptions options, ModelDeclarations declarations, std::vector<MigrationStage> stages) {
    // Must be read before options is moved into open_connection.
    const bool has_file = options.path.has_value();
    auto driver = open_connection(std::move(options));
    if (!driver) return std::unexpected(driver.error());
    std::shared_ptr<ModelContainer> container(new ModelContainer(std::move(*driver), has_file, create_detached_owner()));

    if (auto created = container->ensure_schema_table(); !created) return std::unexpected(created.error());
    if (auto migrated = container->migrate(std::move(stages)); !migrated) return std::unexpected(migrated.error());
    for (auto& registration : declarations.models) {
        container->m_registry.insert_or_assign(model_type(registration.name), std::move(registration));
    }
    container->m_relations = std::move(declarations.relations);
    container->m_fold_available = container->probe_fold();
    // All of first_hooks run before any of second_hooks, and both find the registry, the relations
    // and the fold flag already set. A hook is called as an rvalue, so it is used up by its one
    // run.
    for (auto* hooks : {&declarations.first_hooks, &declarations.second_hooks}) {
        for (auto& hook : *hooks) {
            if (auto ran = std::move(hook)(*container); !ran) return std::unexpected(ran.error());
        }
    }

    register_container(container);
    std::weak_ptr<ModelContainer> weak = container;
    // Subscribing after the hooks means that changes they announce do not reach note_change
    // through this subscription.
    container->m_observer_id = model::subscribe([weak](const model::ModelChange& change) { on_model_change(weak, change); });
    add_turn_hook([weak] { save_at_turn(weak); });

    if (has_file) {
        // SQLite changes data_version when another connection commits, so the value read here is a
        // baseline for noticing foreign writes.
        auto version = container->read_data_version();
        if (!version) return std::unexpected(version.error());
        container->m_last_data_version = *version;
    }
    return container;
}

bool ModelContainer::probe_fold() {
    auto driver = m_driver.borrow();
    // Only whether the statement runs matters. An error, such as an unknown function, gives false,
    // which catalog() passes on to the query builders.
    return (*driver)->query("SELECT kuv_fold('')", {}, [](const SqlRow&) {}).has_value();
}

PersistResult<std::optional<std::int64_t>> ModelContainer::read_data_version() {
    std::optional<std::int64_t> version;
    auto driver = m_driver.borrow();
    auto read = (*driver)->query("PRAGMA data_version", {},
                                 [&](const SqlRow& row) { version = persistence::read_data_version(row); });
    if (!read) return std::unexpected(read.error());
    return version;
}

void ModelContainer::note_change(const model::ModelChange& change) {
    // A change that came from the database is already stored there; recording it would write it
    // back at the next save. It still marks queries and reaches the relations below.
    if (change.origin != "database") m_pending.record(change, m_registry);
    std::erase_if(m_live_queries, [](const auto& weak) { return weak.expired(); });
    // The loop runs over a separate list of strong pointers, so a query released meanwhile stays
    // valid until the loop is done.
    for (const auto& query : live_queries()) query->mark_for_change(change, m_registry);
    // A copy: a relation's reaction may announce further changes.
    const auto one_to_many = m_one_to_many;
    for (const auto& relation : one_to_many) relation->on_change(change);
    const auto many_to_many = m_many_to_many;
    for (const auto& relation : many_to_many) relation->on_change(change);
}

// Without names every relation drops its caches; with names only those wired to a listed table do.
// For the list {"a"}, a relation whose link table is "a" is cleared and one that uses only "b" and
// "c" is kept. An empty list clears none.
void ModelContainer::drop_relation_caches(const std::optional<std::vector<std::string>>& names) {
    auto named = [&names](std::initializer_list<const std::string*> tables) {
        return !names || std::ranges::any_of(tables, [&](const std::string* table) {
                   return std::ranges::find(*names, *table) != names->end();
               });
    };
    for (const auto& relation : m_one_to_many) {
        const auto& wiring = relation->wiring();
        if (named({&wiring.parent_table_name, &wiring.child_table_name})) relation->drop_caches();
    }
    for (const auto& relation : m_many_to_many) {
        const auto& wiring = relation->wiring();
        if (named({&wiring.link_table_name, &wiring.left_table_name, &wiring.right_table_name})) relation->drop_caches();
    }
}

void ModelContainer::report(const PersistenceError& error) {
    report_text(fmt::format("{}: {}", kind_name(error.kind), error.message));
}

void ModelContainer::report_text(std::string text) { m_error.set(std::move(text)); }

void ModelContainer::note_schema_attached(std::string name) {
    auto attached = m_attached_schemas.borrow();
    // A name is kept once however often it is noted, so the list stays free of duplicates.
    if (std::ranges::find(*attached, name) == attached->end()) attached->push_back(std::move(name));
}

void ModelContainer::note_schema_detached(std::string_view name) { std::erase(*m_attached_schemas.borrow(), name); }

bool ModelContainer::schema_available(const std::optional<std::string>& schema) {
    // Models without a schema, and those in main or temp, need no entry in the attached list, as
    // every SQLite connection has these two.
    if (!schema || *schema == "main" || *schema == "temp") return true;
    auto attached = m_attached_schemas.borrow();
    return std::ranges::find(*attached, *schema) != attached->end();
}

CatalogValue ModelContainer::catalog() const {
    std::vector<ModelTable> tables;
    // The tables are built anew on each call, so a catalog handed out earlier does not follow
    // later registrations.
    for (const auto& [type, registration] : m_registry) tables.push_back(ModelTable::from(registration));
    return CatalogValue(std::move(tables), m_relations, m_fold_available);
}

std::vector<std::shared_ptr<LiveQuery>> ModelContainer::live_queries() {
    std::vector<std::shared_ptr<LiveQuery>> live;
    for (const auto& weak : m_live_queries) {
        if (auto query = weak.lock()) live.push_back(std::move(query));
    }
    return live;
}

void ModelContainer::on_model_change(const std::weak_ptr<ModelContainer>& weak, const model::ModelChange& change) {
    auto container = weak.lock();
    if (container) container->note_change(change);
}

void ModelContainer::save_at_turn(const std::weak_ptr<ModelContainer>& weak) {
    auto container = weak.lock();
    // The test for pending edits comes last and keeps idle turns from starting a save.
    if (!container || !container->m_autosave || !container->has_pending_edits()) return;
    (void)container->save();
}

namespace {

std::vector<std::weak_ptr<ModelContainer>>& registry() {
    // Being thread_local, the list shows a container only to the thread that registered it.
    thread_local std::vector<std::weak_ptr<ModelContainer>> containers;
    return containers;
}

} // namespace

void register_container(const std::shared_ptr<ModelContainer>& container) {
    auto& containers = registry();
    // Expired entries are removed only here; registered_containers merely skips them. Without this
    // the list would grow with each container ever opened on the thread.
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
