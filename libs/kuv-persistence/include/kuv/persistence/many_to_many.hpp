// A many-to-many relation: a link table holds pairs (left row, right row)
// and, when ordered, a position. Each side lists the other from its cache,
// from SQL and from the container's pending edits; deleting a row removes
// its links and, with the cascade rule, the rows left without any.
#pragma once

#include <kuv/persistence/container.hpp>
#include <kuv/persistence/keyed_store.hpp>
#include <kuv/persistence/one_to_many.hpp>

namespace kuv::persistence {

struct ManyToManyWiring {
    std::string table_sql; // the link table as written after FROM
    std::string link_table_name;
    std::string left_table_name;
    std::string right_table_name;
    std::string left_column;
    std::string right_column;
    std::string name; // the left model's property listing the right rows
    std::optional<std::string> inverse_name;
    model::KeyHandle left_model = 0;
    model::KeyHandle right_model = 0;
    model::KeyHandle link_model = 0;
    bool ordered = false;
    DeleteRule left_rule = DeleteRule::Unlink;
    DeleteRule right_rule = DeleteRule::Unlink;
    std::shared_ptr<KeyedStore> link_store;
    std::function<void(model::KeyHandle)> delete_orphan_right;
    std::function<void(model::KeyHandle)> delete_orphan_left;
};

class ManyToManyRelation final {
public:
    ManyToManyRelation(std::weak_ptr<ModelContainer> container, ManyToManyWiring wiring)
        : m_container(std::move(container)), m_wiring(std::move(wiring)) {}

    [[nodiscard]] const ManyToManyWiring& wiring() const { return m_wiring; }

    std::vector<model::KeyHandle> linked(model::KeyHandle row, bool from_left);
    double position(model::KeyHandle left, model::KeyHandle right);
    void invalidate_link(model::KeyHandle left, model::KeyHandle right);
    void drop_caches();

    void on_change(const model::ModelChange& change);
    void on_link_changed(model::KeyHandle key);
    void on_row_deleted(bool from_left, model::KeyHandle row);

private:
    std::vector<model::KeyHandle> query_linked(model::KeyHandle row, bool from_left);
    [[nodiscard]] bool pending_deletion(model::KeyHandle type, model::KeyHandle key) const;
    void announce(model::KeyHandle model, model::KeyHandle row, const std::string& property) const;

    std::weak_ptr<ModelContainer> m_container;
    ManyToManyWiring m_wiring;
    std::map<model::KeyHandle, std::vector<model::KeyHandle>> m_rights_cache;
    std::map<model::KeyHandle, std::vector<model::KeyHandle>> m_lefts_cache;
};

} // namespace kuv::persistence
