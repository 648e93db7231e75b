/*
 * Checks the SQL text and the bound values produced from predicates and whole queries. A predicate
 * is compiled against a catalog into a condition with placeholders, while its values are appended
 * to a shared list in placeholder order. The statement builders wrap such a condition into a
 * count, a key list or a ranked list. When folding is unavailable, the fallback statement fetches
 * rows that still have to be filtered in memory. Exact strings are compared, so any change in
 * spacing, quoting or alias numbering shows up here.
 */
#include "test_catalog.hpp"

#include <kuv/persistence/queries/compile.hpp>
#include <kuv/persistence/queries/query_statements.hpp>

#include <gtest/gtest.h>

namespace kuv::persistence {
namespace {

using namespace fixtures;
using namespace pred;

// Holds a condition and its values; the nth value belongs to the nth question mark.
struct Compiled {
    std::string sql;
    SqlParams params;
};

// Compiles one predicate with a fresh value list and a fresh counter, so alias numbers start at 0
// in each call. The value list is passed on only on success; on an error it is dropped with the
// rest.
QueryResult<Compiled> compile_on(const Predicate& predicate, std::string model = "task", bool fold = true,
                                 bool rank_joined = false) {
    const CatalogValue catalog = query_catalog(fold);
    SqlParams params;
    std::uint64_t counter = 0;
    CompileContext context{model, quote_ident(model), R"("id")", catalog, rank_joined, params, counter};
    auto sql = compile(predicate, context);
    if (!sql) return std::unexpected(sql.error());
    return Compiled{*sql, params};
}

TEST(PredicateCompiler, Forms) {
    struct Case {
        Predicate predicate;
        std::string sql;
        SqlParams params;
    };
    const SqlValue one = SqlValue::integer(1);
    // Null in eq and ne becomes IS NULL or IS NOT NULL without a value, but other comparisons bind
    // it. Prefix tests bind a length in characters, as substr counts them: "é" gives 1 although it
    // takes two bytes in UTF-8. Lists are sorted before binding, so {3, 1, 2} yields 1, 2, 3. An
    // empty list cannot match and becomes 0; negated, it still leaves out null columns.
    const Case cases[] = {
        {always(), "1", {}},
        {eq("c", {}), R"("task"."c" IS NULL)", {}},
        {ne("c", {}), R"("task"."c" IS NOT NULL)", {}},
        {compare(Comparison::Lt, "c", {}), R"("task"."c" < ?)", {SqlValue()}},
        {ne("c", one), R"("task"."c" <> ?)", {one}},
        {compare(Comparison::Ge, "c", one), R"("task"."c" >= ?)", {one}},
        {contains("t", "x"), R"(instr("task"."t", ?) > 0)", {SqlValue::text("x")}},
        {text(TextTest::ContainsFolded, "t", "ÄB"), R"(instr(kuv_fold("task"."t"), ?) > 0)", {SqlValue::text("äb")}},
        {text(TextTest::StartsWith, "t", "é"), R"(substr("task"."t", 1, ?) = ?)", {SqlValue::integer(1), SqlValue::text("é")}},
        {text(TextTest::StartsWithFolded, "t", "AB"), R"(substr(kuv_fold("task"."t"), 1, ?) = ?)",
         {SqlValue::integer(2), SqlValue::text("ab")}},
        {between("c", one, SqlValue::integer(3)), R"("task"."c" BETWEEN ? AND ?)", {one, SqlValue::integer(3)}},
        {in("c", {}), "0", {}},
        {in("c", {}, true), R"("task"."c" IS NOT NULL)", {}},
        {in("c", {SqlValue::integer(3), one, SqlValue::integer(2)}), R"("task"."c" IN (?, ?, ?))",
         {one, SqlValue::integer(2), SqlValue::integer(3)}},
        {in("c", {one}, true), R"("task"."c" NOT IN (?))", {one}},
        {key_in({}), "0", {}},
        {key_in({9, 4}), R"("task"."id" IN (?, ?))", {SqlValue::integer(4), SqlValue::integer(9)}},
        {all_of(eq("a", one), any_of(eq("b", one), negate(eq("c", one)))),
         R"(("task"."a" = ? AND ("task"."b" = ? OR NOT ("task"."c" = ?))))", {one, one, one}},
        {raw("length(title) > ?", {one}), "(length(title) > ?)", {one}},
        {within_box("lat", "lon", 1, 2, 3, 4), R"(("task"."lat" BETWEEN ? AND ? AND "task"."lon" BETWEEN ? AND ?))",
         {SqlValue::real(1), SqlValue::real(2), SqlValue::real(3), SqlValue::real(4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto compiled = compile_on(c.predicate);
        ASSERT_TRUE(compiled) << compiled.error().text();
        EXPECT_EQ(compiled->sql, c.sql);
        EXPECT_EQ(compiled->params, c.params);
    }
}

TEST(PredicateCompiler, SideTables) {
    auto matched = compile_on(matches("milk"), "note");
    ASSERT_TRUE(matched);
    EXPECT_EQ(matched->sql, R"("note"."id" IN (SELECT rowid FROM "note_fts" WHERE "note_fts" MATCH ?))");
    EXPECT_EQ(matched->params, SqlParams{SqlValue::text("milk")});
    // With the last flag set, the full-text table counts as already joined by the caller. The join
    // does the matching, so the condition shrinks to 1 and binds nothing.
    auto ranked = compile_on(matches("milk"), "note", true, true);
    ASSERT_TRUE(ranked);
    EXPECT_EQ(ranked->sql, "1");
    EXPECT_TRUE(ranked->params.empty());

    // The side table first narrows the keys by overlapping ranges, then the model's own columns
    // decide exactly. Each half binds the four bounds, which makes eight values; the second half
    // starts at index 4, again with the lower latitude 1.
    auto boxed = compile_on(within_box("lat", "lon", 1, 2, 3, 4), "place");
    ASSERT_TRUE(boxed);
    EXPECT_EQ(boxed->sql, R"(("place"."id" IN (SELECT "id" FROM "place_geo" WHERE max_lat >= ? AND min_lat <= ? AND )"
                          R"(max_lon >= ? AND min_lon <= ?) AND ("place"."lat" BETWEEN ? AND ? AND "place"."lon" BETWEEN ? AND ?)))");
    EXPECT_EQ(boxed->params.size(), 8u);
    EXPECT_EQ(boxed->params[4], SqlValue::real(1));
}

TEST(PredicateCompiler, Relations) {
    // Inside the subquery the child table is known only by its alias, so the nested condition has
    // to use kuv_r0 and not "task". The outer list is tied in through list_id.
    auto any = compile_on(related(RelationQuantifier::Any, "list", "items", "task", eq("done", SqlValue::integer(1))), "list");
    ASSERT_TRUE(any);
    EXPECT_EQ(any->sql,
              R"(EXISTS (SELECT 1 FROM "task" AS kuv_r0 WHERE kuv_r0."list_id" = "list"."id" AND (kuv_r0."done" = ?)))");

    // All is written as "no tag fails the condition". IS NOT TRUE makes a null name count as a
    // failure, and a task without tags passes. Both relations draw from one counter, which gives
    // kuv_r0, kuv_j1 and kuv_r2, so aliases cannot clash within the statement.
    auto two = compile_on(all_of(related(RelationQuantifier::All, "task", "tags", "tag", eq("name", SqlValue::text("x"))),
                                 related(RelationQuantifier::Empty, "task", "list", "list", eq("x", SqlValue::integer(1)))));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->sql, R"((NOT EXISTS (SELECT 1 FROM "task_tag" AS kuv_j1 JOIN "tag" AS kuv_r0 ON kuv_r0."id" = kuv_j1."tag_id" )"
                        R"(WHERE kuv_j1."task_id" = "task"."id" AND (kuv_r0."name" = ?) IS NOT TRUE) AND )"
                        R"(NOT EXISTS (SELECT 1 FROM "list" AS kuv_r2 WHERE kuv_r2."id" = "task"."list_id")))");
    // Empty asks whether any related row exists at all. Its nested condition on x is left out, and
    // therefore only the tag name is bound.
    EXPECT_EQ(two->params, SqlParams{SqlValue::text("x")});

    // The required number is bound after the subquery, and a condition that always holds adds no
    // AND clause to it.
    auto counted = compile_on(related(RelationQuantifier::AtLeast, "task", "owner", "list", always(), 2));
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->sql, R"((SELECT COUNT(*) FROM "list" AS kuv_r0 WHERE kuv_r0."id" = "task"."owner_id") >= ?)");
    EXPECT_EQ(counted->params, SqlParams{SqlValue::integer(2)});
}

TEST(PredicateCompiler, Errors) {
    auto unwired = compile_on(related(RelationQuantifier::Any, "task", "nope", "list"));
    ASSERT_FALSE(unwired);
    EXPECT_EQ(unwired.error().text(), "`task.nope` is not a wired relation of this container");
    EXPECT_EQ(unwired.error().to_persistence_error().kind, PersistenceErrorKind::Unsupported);

    // The folded test sits below both a negation and a relation, so the error has to travel up
    // through each level.
    auto nested_fold = negate(related(RelationQuantifier::Any, "list", "items", "task",
                                       text(TextTest::ContainsFolded, "title", "x")));
    auto folded = compile_on(nested_fold, "list", false);
    ASSERT_FALSE(folded);
    EXPECT_EQ(folded.error().kind, QueryError::Kind::FoldUnavailable);
    EXPECT_EQ(folded.error().text(), "case-insensitive predicate needs the driver's kuv_fold function");

    auto no_text = compile_on(matches("x"));
    ASSERT_FALSE(no_text);
    EXPECT_EQ(no_text.error().text(), "matches()/rank() needs a #[model(fts(…))] declaration");
}

TEST(QueryStatements, CountAndKeys) {
    const CatalogValue catalog = query_catalog();
    // A default query has neither a WHERE clause nor an order, since neither affects a plain
    // count.
    auto count = count_statement("task", Query{}, catalog);
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, (SqlStatement{R"(SELECT COUNT(*) FROM "task")", {}}));

    // The limit is written into the text as 20, so only the two predicate values are bound. The
    // key is added as the last sort term: tasks with equal titles then have a fixed order, and the
    // limit cuts at the same place on each run.
    Query query{20, all_of(eq("done", SqlValue::integer(0)), contains("title", "x")), {{"title", true, false}}};
    auto keys = key_statement("task", query, catalog);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->sql, R"(SELECT "task"."id" FROM "task" WHERE ("task"."done" = ? AND instr("task"."title", ?) > 0) )"
                         R"(ORDER BY "task"."title" ASC, "task"."id" ASC LIMIT 20)");
    EXPECT_EQ(keys->params, (SqlParams{SqlValue::integer(0), SqlValue::text("x")}));

    // Even without a requested order the keys come back ascending.
    auto plain = key_statement("task", Query{}, catalog);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->sql.ends_with(R"( ORDER BY "task"."id" ASC)"));

    auto unknown = count_statement("ghost", Query{}, catalog);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().text(), "`.` is not a wired relation of this container");
}

TEST(QueryStatements, RankedByFullText) {
    const CatalogValue catalog = query_catalog();
    Query query{std::nullopt, all_of(matches("milk"), matches("bread")), {{"", true, true}, {"title", false, false}}};
    auto ranked = key_statement("note", query, catalog);
    ASSERT_TRUE(ranked);
    EXPECT_EQ(ranked->sql, R"(SELECT "note"."id" FROM "note" JOIN "note_fts" AS kuv_rank ON kuv_rank.rowid = "note"."id" )"
                           R"(AND kuv_rank."note_fts" MATCH ? WHERE (1 AND 1) ORDER BY kuv_rank.rank, "note"."title" DESC, )"
                           R"("note"."id" ASC)");
    EXPECT_EQ(ranked->params, SqlParams{SqlValue::text("milk")});

    // Ordering by rank needs a full-text match to take the rank from. This query has none, and the
    // "task" model in the next check has no full-text table; both end in the same error kind.
    Query without_match{std::nullopt, always(), {{"", true, true}}};
    EXPECT_EQ(key_statement("note", without_match, catalog).error().kind, QueryError::Kind::MissingFullText);
    EXPECT_EQ(key_statement("task", query, catalog).error().kind, QueryError::Kind::MissingFullText);
}

TEST(QueryStatements, FallbackFetchesWhatMemoryFilters) {
    const CatalogValue catalog = query_catalog(false);
    // Folding is off, so SQL can apply only the `done` half of the AND. The limit of 5 must not
    // reach the SQL: rows dropped later by the title test could use up the five places and hide
    // rows that do match.
    Query query{5, all_of(text(TextTest::ContainsFolded, "title", "X"), eq("done", SqlValue::integer(0))),
                {{"due", true, false}}};
    EXPECT_EQ(key_statement("task", query, catalog).error().kind, QueryError::Kind::FoldUnavailable);
    auto fallback = fallback_statement("task", query, catalog);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->statement.sql, R"(SELECT "task"."id", "task"."title", "task"."done", "task"."due" FROM "task" )"
                                       R"(WHERE "task"."done" = ? ORDER BY "task"."due" ASC, "task"."id" ASC)");
    EXPECT_EQ(fallback->statement.params, SqlParams{SqlValue::integer(0)});
    // Memory needs the columns of the whole predicate, including the part SQL has applied, and
    // then the sort column.
    EXPECT_EQ(fallback->fetched_columns, (std::vector<std::string>{"title", "done", "due"}));

    // Here the folded test is the entire predicate, so nothing is left for SQL and the WHERE
    // clause disappears.
    auto only_folded = fallback_statement("task", Query{std::nullopt, text(TextTest::StartsWithFolded, "t", "a"), {}}, catalog);
    ASSERT_TRUE(only_folded);
    EXPECT_EQ(only_folded->statement.sql, R"(SELECT "task"."id", "task"."t" FROM "task" ORDER BY "task"."id" ASC)");

    // A fetched row holds columns of its own table only, so memory could not decide the relation.
    // With OR, SQL cannot take over that half either, and the query is refused.
    auto with_relation = fallback_statement(
        "task", Query{std::nullopt, any_of(text(TextTest::ContainsFolded, "t", "a"),
                                           related(RelationQuantifier::Any, "task", "list", "list")), {}}, catalog);
    ASSERT_FALSE(with_relation);
    EXPECT_EQ(with_relation.error().kind, QueryError::Kind::FoldWithRelation);
}

} // namespace
} // namespace kuv::persistence
