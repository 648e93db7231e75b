/*
 * Checks the lookups that the query compiler makes in a catalog: quoted table names, key columns,
 * full-text and spatial side tables, and the wiring of a named relation. A catalog is built from
 * model tables, relation declarations and a flag for the fold function. Most lookups answer an
 * unknown name with an empty result, while table and full-text key names have a fallback.
 */
#include "test_catalog.hpp"

#include <gtest/gtest.h>

namespace kuv::persistence {
namespace {

using namespace fixtures;

TEST(ModelCatalog, NamesAndSideTables) {
    ModelRegistration notes = table_of("notes");
    notes.full_text = true;
    notes.spatial = SpatialDeclaration{"lat", "lon"};
    ModelRegistration qualified = notes;
    // Only the model's name and schema change, not its table, so "qualified" resolves to
    // "main"."notes" and shows that model name and table name are separate.
    qualified.name = "qualified";
    qualified.schema = "main";
    CatalogValue catalog({ModelTable::from(notes), ModelTable::from(qualified)}, {}, true);

    // The first part is the table to select from and carries the schema when there is one; the
    // second is the bare table name in both cases.
    EXPECT_EQ(catalog.full_text("notes"), (FullTextTable{R"("notes_fts")", R"("notes_fts")"}));
    EXPECT_EQ(catalog.full_text("qualified"), (FullTextTable{R"("main"."notes_fts")", R"("notes_fts")"}));
    EXPECT_EQ(catalog.table_name("qualified"), R"("main"."notes")");
    // An unknown model falls back to its own name as the table name, with the inner quotation mark
    // doubled.
    EXPECT_EQ(catalog.table_name("un\"known"), R"("un""known")");
    EXPECT_EQ(catalog.full_text_key("unknown"), "rowid");
    EXPECT_FALSE(catalog.key_column("unknown"));
    EXPECT_EQ(catalog.key_column("notes"), "id");
    EXPECT_EQ(catalog.spatial_table("notes", "lat", "lon"), R"("notes_geo")");
    // The declared columns must match in order, so swapping latitude and longitude finds no table.
    EXPECT_FALSE(catalog.spatial_table("notes", "lon", "lat"));
    EXPECT_TRUE(catalog.fold_available());
}

TEST(ModelCatalog, RelationWiring) {
    const CatalogValue catalog = query_catalog();
    EXPECT_EQ(catalog.relation("list", "items"), RelationWiring(wiring::Forward{"id", "list_id", "id"}));
    EXPECT_EQ(catalog.relation("task", "list"), RelationWiring(wiring::Inverse{"id", "list_id"}));
    // One junction table serves both directions; reading it from the tag side swaps the two
    // foreign key columns.
    EXPECT_EQ(catalog.relation("task", "tags"), RelationWiring(wiring::Junction{"task_tag", "task_id", "tag_id", "id", "id"}));
    EXPECT_EQ(catalog.relation("tag", "tasks"), RelationWiring(wiring::Junction{"task_tag", "tag_id", "task_id", "id", "id"}));
    EXPECT_EQ(catalog.relation("task", "owner"), RelationWiring(wiring::Reference{"owner_id", "id", "id"}));
    EXPECT_FALSE(catalog.relation("task", "nothing"));
}

TEST(ModelCatalog, ReferenceToAnUnknownModelEndsTheSearch) {
    RelationDeclarations relations;
    // Both entries declare the same relation, and the second could be resolved. Because the first
    // names a model that the catalog lacks, the lookup gives up instead of going on to the second.
    relations.references.push_back({"task", "owner", "owner_id", "ghost", "id"});
    relations.references.push_back({"task", "owner", "owner_id", "task", "id"});
    CatalogValue catalog({ModelTable::from(table_of("task"))}, std::move(relations), false);
    EXPECT_FALSE(catalog.relation("task", "owner"));
}

} // namespace
} // namespace kuv::persistence
