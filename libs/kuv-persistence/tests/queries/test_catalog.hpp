// The catalog of the query tests: lists of tasks (one-to-many), tasks and
// tags (many-to-many), notes with full text, places with a spatial index.
#pragma once

#include <kuv/persistence/queries/catalog.hpp>

namespace kuv::persistence::fixtures {

inline ModelRegistration table_of(std::string name, std::string key = "id") {
    ModelRegistration r;
    r.name = r.table = std::move(name);
    r.key_columns = {std::move(key)};
    r.columns = r.fields = r.key_columns;
    return r;
}

inline CatalogValue query_catalog(bool fold = true) {
    ModelRegistration note = table_of("note");
    note.full_text = true;
    ModelRegistration place = table_of("place");
    place.spatial = SpatialDeclaration{"lat", "lon"};
    std::vector<ModelTable> tables;
    for (const auto& r : {table_of("list"), table_of("task"), table_of("tag"), table_of("task_tag", "rowid"), note, place}) {
        tables.push_back(ModelTable::from(r));
    }
    RelationDeclarations relations;
    relations.one_to_many.push_back({"list", "items", "id", "task", "id", "list", "list_id"});
    relations.many_to_many.push_back({"task_tag", "task", "tags", "id", "tag", "id", "task_id", "tag_id", "tasks"});
    relations.references.push_back({"task", "owner", "owner_id", "list", "id"});
    return CatalogValue(std::move(tables), std::move(relations), fold);
}

} // namespace kuv::persistence::fixtures
