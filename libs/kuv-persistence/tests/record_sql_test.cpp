/*
 * Pins down the SQL that record_sql builds from a model registration: upserts, reloads, key
 * conditions and quoted names. Nearly all tests compare text and parameters without a database.
 * The last one runs the upsert on an in-memory connection, to show that the COALESCE checked as
 * text in the first test really keeps a stored value.
 */
#include "test_driver.hpp"
#include "test_model.hpp"

#include <kuv/persistence/record_sql.hpp>

#include <gtest/gtest.h>

namespace kuv::persistence {
namespace {

using namespace fixtures;

// Columns are named c0, c1 and so on. The key is c0, so count must be at least 1 for the key to be
// among the columns.
ModelRegistration with_columns(std::size_t count) {
    ModelRegistration model;
    model.name = model.table = "wide";
    model.key_columns = {"c0"};
    for (std::size_t i = 0; i < count; ++i) model.columns.push_back("c" + std::to_string(i));
    model.fields = model.columns;
    return model;
}

// The key column is left out of the SET list, and the deferred one goes through COALESCE, so a
// null in the new row leaves the stored value in place.
TEST(RecordSql, UpsertOfTwoRowsWithADeferredColumn) {
    ModelRegistration model = task_model().shape;
    model.columns = {"id", "title", "note"};
    model.deferred = {false, false, true};
    EXPECT_EQ(upsert_statement(model, 2),
              R"(INSERT INTO "task" ("id", "title", "note") VALUES (?, ?, ?), (?, ?, ?) ON CONFLICT("id") )"
              R"(DO UPDATE SET "title" = excluded."title", "note" = COALESCE(excluded."note", "note"))");
    // With the key as the sole column nothing is left to set, so a conflict has to end in DO
    // NOTHING.
    model.columns = {"id"};
    EXPECT_TRUE(upsert_statement(model, 1).ends_with(R"(ON CONFLICT("id") DO NOTHING)"));
    model.schema = "aux";
    EXPECT_EQ(qualified_table(model), R"("aux"."task")");
}

// The numbers fit a budget of 900 parameters, rounded down: 900 / 3 is 300 and 900 / 7 is 128. For
// 1000 columns the division gives 0, yet one row must still be written, or no progress would be
// possible.
TEST(RecordSql, RowsPerUpsertStayWithinTheParameterLimit) {
    EXPECT_EQ(rows_per_upsert(with_columns(1000)), 1u);
    EXPECT_EQ(rows_per_upsert(with_columns(3)), 300u);
    EXPECT_EQ(rows_per_upsert(with_columns(7)), 128u);
}

TEST(RecordSql, QuotedNamesRoundTrip) {
    const std::string name = "we\"ird name";
    const std::string written = quote_ident(name);
    EXPECT_EQ(written, "\"we\"\"ird name\"");
    // Parsing stops at the closing quote and ignores what follows. A doubled quote counts as part
    // of the name and does not end it.
    EXPECT_EQ(parse_quoted_identifier(written + " SET x = 1"), name);
    for (std::string_view bad : {"", "\"", "\"open", "plain"}) EXPECT_FALSE(parse_quoted_identifier(bad)) << bad;
    // A quoted empty name is a valid result, distinct from the missing result of the inputs above.
    EXPECT_EQ(parse_quoted_identifier("\"\""), "");
}

TEST(RecordSql, StatementTargets) {
    EXPECT_EQ(statement_target(R"(UPDATE "task" SET "done" = ?)"), "task");
    EXPECT_EQ(statement_target(R"(INSERT OR REPLACE INTO "a""b" VALUES (?))"), "a\"b");
    EXPECT_EQ(statement_target(R"(DELETE FROM "t" WHERE 1)"), "t");
    // No target is reported for an unquoted table name, a statement that reads, or a text cut off
    // inside its keyword.
    EXPECT_FALSE(statement_target("INSERT INTO task VALUES (1)"));
    EXPECT_FALSE(statement_target(R"(SELECT * FROM "task")"));
    EXPECT_FALSE(statement_target("UPD"));
}

// 451 keys are one more than a chunk holds, so the second statement carries the last key alone.
// The deferred column is read as NULL instead of being dropped, which keeps every cell at its
// column's position.
TEST(RecordSql, ReloadReadsInChunksAndSkipsDeferredColumns) {
    const ModelRegistration model = task_model().registration();
    std::vector<model::KeyHandle> keys;
    for (model::KeyHandle k = 1; k <= 451; ++k) keys.push_back(k);
    auto statements = reload_statements(model, keys);
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].params.size(), 450u);
    EXPECT_EQ(statements[1].sql, R"(SELECT "id", "title", "done", NULL FROM "task" WHERE "id" IN (?))");
    EXPECT_EQ(statements[1].params, SqlParams{SqlValue::integer(451)});
}

TEST(RecordSql, CompositeKeysJoinTheirClauses) {
    ModelRegistration model = task_model().shape;
    model.key_columns = {"a", "b"};
    // The clause is set by hand because shape alone has no operations. It yields two parameters
    // per key, hence four for two keys.
    model.key_clause = [](model::KeyHandle key) {
        return SqlCondition{R"("a" = ? AND "b" = ?)", {SqlValue::integer(static_cast<std::int64_t>(key)), SqlValue::integer(0)}};
    };
    const std::vector<model::KeyHandle> keys{1, 2};
    SqlCondition condition = key_predicate(model)(keys);
    EXPECT_EQ(condition.text, R"(("a" = ? AND "b" = ?) OR ("a" = ? AND "b" = ?))");
    EXPECT_EQ(condition.params.size(), 4u);
}

TEST(RecordSql, DeferredColumnKeepsItsValueWhenAnUpsertCarriesNull) {
    auto driver = open_or_fail(in_memory_options());
    // open_or_fail returns null after a failure, so the test must stop here before using the
    // driver.
    ASSERT_TRUE(driver);
    ASSERT_TRUE(driver->execute_batch(R"(CREATE TABLE "task" ("id" INTEGER PRIMARY KEY, "title", "done", "note");)"));
    const ModelRegistration model = task_model().shape;
    ASSERT_TRUE(driver->execute(upsert_statement(model, 1), task_row(1, "a", 0, SqlValue::text("kept"))));
    // This row has no note: the title must change to "b" while "kept" stays.
    ASSERT_TRUE(driver->execute(upsert_statement(model, 1), task_row(1, "b")));
    EXPECT_EQ(rows_of(*driver, R"(SELECT "title", "note" FROM "task")"),
              (std::vector<std::vector<SqlValue>>{{SqlValue::text("b"), SqlValue::text("kept")}}));
    ASSERT_TRUE(driver->execute(upsert_statement(model, 1), task_row(1, "b", 0, SqlValue::text("new"))));
    EXPECT_EQ(single(*driver, R"(SELECT "note" FROM "task")"), SqlValue::text("new"));
}

} // namespace
} // namespace kuv::persistence
