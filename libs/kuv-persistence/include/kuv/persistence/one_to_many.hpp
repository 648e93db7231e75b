// A one-to-many relation: each child row points at its parent through a
// foreign-key column. The relation lists a parent's children from its cache,
// from SQL and from the container's pending edits, announces a parent whose
// children changed, and applies its delete rule when a parent is deleted.
#pragma once

#include <kuv/persistence/container.hpp>

#include <functional>
#include <map>

namespace kuv::persistence {

enum class DeleteRule : std::uint8_t { Unlink = 0, Cascade = 1, Deny = 2 };

struct OneToManyWiring {
    std::string table_sql;         // the child table as written after FROM
    std::string parent_table_name; // model names whose reload clears the caches
    std::string child_table_name;
    std::string name; // the parent's property listing the children
    std::string key_column;
    std::string foreign_key_property;
    std::string foreign_key_column;
    model::KeyHandle parent_model = 0;
    model::KeyHandle child_model = 0;
    std::optional<std::string> order_property;
    std::optional<std::string> order_column;
    DeleteRule rule = DeleteRule::Unlink;

    // The model layer's side.
    std::function<std::optional<model::KeyHandle>(model::KeyHandle)> pending_parent;
    std::function<void(model::KeyHandle, std::optional<model::KeyHandle>)> set_parent;
    std::function<void(model::KeyHandle)> delete_child;
    std::function<void(const std::vector<model::KeyHandle>&)> load_rows;
    std::function<std::optional<double>(model::KeyHandle)> sort_key;
};

class OneToManyRelation final {
public:
    OneToManyRelation(std::weak_ptr<ModelContainer> container, OneToManyWiring wiring)
        : m_container(std::move(container)), m_wiring(std::move(wiring)) {}

    [[nodiscard]] const OneToManyWiring& wiring() const { return m_wiring; }

    std::vector<model::KeyHandle> children(model::KeyHandle parent);
    void invalidate(model::KeyHandle parent);
    std::optional<model::KeyHandle> parent_of(model::KeyHandle child);
    void drop_caches();

    // The container offers every model change here.
    void on_change(const model::ModelChange& change);
    void on_child_inserted(model::KeyHandle child);
    void on_child_deleted(model::KeyHandle child);
    void on_foreign_key_changed(model::KeyHandle child);
    void on_order_changed(model::KeyHandle child);
    void on_parent_deleted(model::KeyHandle parent);

private:
    void announce(model::KeyHandle parent) const;
    std::optional<model::KeyHandle> stored_parent(ModelContainer& container, model::KeyHandle child) const;
    void merge_pending(ModelContainer& container, model::KeyHandle parent, std::vector<model::KeyHandle>& list) const;

    std::weak_ptr<ModelContainer> m_container;
    OneToManyWiring m_wiring;
    std::map<model::KeyHandle, std::vector<model::KeyHandle>> m_children_cache;
    std::map<model::KeyHandle, model::KeyHandle> m_parent_cache;
};

} // namespace kuv::persistence
