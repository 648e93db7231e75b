/*
 * Derives the SQL names of a model's tables from its registration and answers lookups over them
 * for the statement builders. ModelTable::from works out the main, full-text and spatial names
 * once; the CatalogValue methods then scan the stored tables and relations in order and return the
 * first match. A lookup that finds nothing yields null, nullopt or a fixed fallback instead of an
 * error, so the caller decides what a missing entry means.
 */
#include <kuv/persistence/queries/catalog.hpp>
#include <kuv/persistence/record_sql.hpp>

namespace kuv::persistence {

// Needs at least one key column, since front() is undefined on an empty vector; further key
// columns are not used. The braces fill the members by position, so the values must follow their
// declared order.
ModelTable ModelTable::from(const ModelRegistration& registration) {
    ModelTable table{registration.name, qualified_table(registration), registration.key_columns.front(),
                     std::nullopt, registration.spatial, {}, registration.full_text_key};
    if (registration.full_text) {
        const std::string side = registration.table + "_fts";
        // For a table `notes` the side table is `notes_fts`. The qualified name goes into FROM,
        // the bare quoted one to the left of MATCH.
        table.full_text = FullTextTable{qualified_name(registration.schema, side), quote_ident(side)};
    }
    if (registration.spatial) table.spatial_table = qualified_name(registration.schema, registration.table + "_geo");
    return table;
}

const ModelTable* CatalogValue::find(std::string_view model) const {
    for (const auto& table : m_tables) {
        if (table.name == model) return &table;
    }
    return nullptr;
}

std::optional<RelationWiring> CatalogValue::relation(std::string_view model, std::string_view field) const {
    for (const auto& one : m_relations.one_to_many) {
        if (one.parent_model == model && one.parent_field == field) {
            return wiring::Forward{one.child_key, one.child_foreign_key, one.parent_key};
        }
        if (one.child_model == model && one.child_field == field) {
            return wiring::Inverse{one.parent_key, one.child_foreign_key};
        }
    }
    for (const auto& many : m_relations.many_to_many) {
        if (many.near_model == model && many.near_field == field) {
            return wiring::Junction{many.junction_model, many.junction_near, many.junction_far, many.near_key, many.far_key};
        }
        // The far side can be asked only when it has a field of its own. Near and far swap places
        // here, so the wiring reads from the asking model outwards.
        if (many.far_field && many.far_model == model && *many.far_field == field) {
            return wiring::Junction{many.junction_model, many.junction_far, many.junction_near, many.far_key, many.near_key};
        }
    }
    for (const auto& reference : m_relations.references) {
        if (reference.model != model || reference.field != field) continue;
        const ModelTable* target = find(reference.target_model);
        // Without the target's table its key column is unknown, so the relation counts as unwired.
        if (!target) return std::nullopt;
        return wiring::Reference{reference.foreign_key, reference.target_column, target->key_column};
    }
    return std::nullopt;
}

std::optional<std::string> CatalogValue::key_column(std::string_view model) const {
    if (const ModelTable* table = find(model)) return table->key_column;
    return std::nullopt;
}

std::string CatalogValue::table_name(std::string_view model) const {
    if (const ModelTable* table = find(model)) return table->table;
    return quote_ident(model);
}

std::optional<FullTextTable> CatalogValue::full_text(std::string_view model) const {
    if (const ModelTable* table = find(model)) return table->full_text;
    return std::nullopt;
}

std::string CatalogValue::full_text_key(std::string_view model) const {
    if (const ModelTable* table = find(model)) return table->full_text_key;
    return "rowid";
}

std::optional<std::string>
CatalogValue::spatial_table(std::string_view model, std::string_view latitude, std::string_view longitude) const {
    const ModelTable* table = find(model);
    if (!table || !table->spatial || table->spatial->latitude != latitude || table->spatial->longitude != longitude) {
        return std::nullopt;
    }
    return table->spatial_table;
}

} // namespace kuv::persistence
