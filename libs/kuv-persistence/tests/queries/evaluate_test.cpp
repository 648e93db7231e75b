/*
 * Checks that evaluating a predicate in memory agrees with what SQLite would keep. A fixed table
 * covers the three truth values and the differences between value types. A second test then fills
 * a table with random rows, compiles random predicates to SQL, and compares the keys from the
 * database with those kept by evaluate(). Both feed it the same row layout: the key cell first,
 * then the columns in lookup order.
 */
#include "../test_driver.hpp"
#include "test_catalog.hpp"

#include <kuv/persistence/cells.hpp>
#include <kuv/persistence/key_sql.hpp>
#include <kuv/persistence/queries/evaluate.hpp>
#include <kuv/persistence/queries/query_statements.hpp>

#include <gtest/gtest.h>

#include <cmath>

#include <random>

namespace kuv::persistence {
namespace {

using namespace fixtures;
using namespace pred;

// Evaluates on a row of the fetched columns c, t, lat, lon.
Truth on_row(const Predicate& predicate, std::vector<SqlValue> values, model::KeyHandle key = 1) {
    static const std::vector<std::string> columns{"c", "t", "lat", "lon"};
    // The column names leave out the key, so cell i + 1 belongs to column i. A case may pass fewer
    // than four values as long as its predicate does not depend on the absent ones.
    std::vector<SqlValue> cells{key_to_sql(key)};
    cells.insert(cells.end(), values.begin(), values.end());
    return evaluate(predicate, key, RowLookup(columns, cells));
}

TEST(InMemoryEvaluation, ThreeValuedCases) {
    const SqlValue one = SqlValue::integer(1);
    const SqlValue null;
    struct Case {
        const char* name;
        Predicate predicate;
        std::vector<SqlValue> row;
        Truth expected;
    };
    // Equality and IN compare variant and value, so integer 1 differs from real 1.0, while <=
    // compares the numbers. False decides an AND even beside an unknown, but an OR of false and
    // unknown stays unknown. The box works like an AND: with a null latitude, longitude 50 lies
    // outside 0 to 9 and gives False, while 5 leaves it unknown. Matches, relations and raw SQL
    // count as True without being looked at, even raw("0").
    const Case cases[] = {
        {"eq on null", eq("c", SqlValue::integer(5)), {null}, Truth::Indeterminate},
        {"not of indeterminate", negate(eq("c", SqlValue::integer(5))), {null}, Truth::Indeterminate},
        {"eq null on null", eq("c", null), {null}, Truth::True},
        {"eq null on absent column", eq("missing", null), {one}, Truth::True},
        {"ne null on value", ne("c", null), {one}, Truth::True},
        {"eq int on real", eq("c", one), {SqlValue::real(1.0)}, Truth::False},
        {"le int on real", compare(Comparison::Le, "c", one), {SqlValue::real(1.0)}, Truth::True},
        {"gt null on value", compare(Comparison::Gt, "c", null), {SqlValue::integer(-9)}, Truth::True},
        {"empty needle on text", contains("t", ""), {null, SqlValue::text("x")}, Truth::True},
        {"empty needle on int", contains("c", ""), {one}, Truth::Indeterminate},
        {"folded prefix", text(TextTest::StartsWithFolded, "t", "AB"), {null, SqlValue::text("abc")}, Truth::True},
        {"folded contains", text(TextTest::ContainsFolded, "t", "ΣΑ"), {null, SqlValue::text("xσαx")}, Truth::True},
        {"or with matches", any_of(text(TextTest::ContainsFolded, "t", "zz"), matches("q")), {null, SqlValue::text("a")},
         Truth::True},
        {"and false indeterminate", all_of(eq("c", SqlValue::integer(2)), eq("t", one)), {one, null}, Truth::False},
        {"or false indeterminate", any_of(eq("c", SqlValue::integer(2)), eq("t", one)), {one, null}, Truth::Indeterminate},
        {"between below", between("c", SqlValue::integer(2), SqlValue::integer(3)), {one}, Truth::False},
        {"between inside", between("c", SqlValue::real(0.5), SqlValue::integer(1)), {one}, Truth::True},
        {"in strict variant", in("c", {SqlValue::real(1.0)}), {one}, Truth::False},
        {"in mixed list", in("c", {SqlValue::real(1.0), one, SqlValue::text("a")}), {one}, Truth::True},
        {"not in", in("c", {SqlValue::integer(2)}, true), {one}, Truth::True},
        {"not in on null", in("c", {SqlValue::integer(2)}, true), {null}, Truth::Indeterminate},
        {"key in", key_in({3, 1}), {one}, Truth::True},
        {"box text latitude", within_box("lat", "lon", 0, 9, 0, 9), {null, null, SqlValue::text("5"), null}, Truth::False},
        {"box null latitude", within_box("lat", "lon", 0, 9, 0, 9), {null, null, null, SqlValue::real(5)},
         Truth::Indeterminate},
        {"box null latitude, longitude outside", within_box("lat", "lon", 0, 9, 0, 9), {null, null, null, SqlValue::real(50)},
         Truth::False},
        {"box inside", within_box("lat", "lon", 0, 9, 0, 9), {null, null, SqlValue::integer(3), SqlValue::real(9)},
         Truth::True},
        {"box nan", within_box("lat", "lon", 0, 9, 0, 9), {null, null, SqlValue::real(NAN), SqlValue::real(1)}, Truth::False},
        {"relation and raw", all_of(related(RelationQuantifier::Any, "a", "b", "c"), raw("0")), {}, Truth::True},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(on_row(c.predicate, c.row), c.expected);
    }
}

// Random predicates over random rows: SQLite's WHERE and the in-memory
// evaluation keep the same rows. Column a holds texts, column b numbers:
// SQL applies text tests to numbers by converting them, and compares Int and
// Real loosely, where the in-memory evaluation is strict by design.
class Differential : public ::testing::Test {
protected:
    // The fixed seed makes a failing round repeat on the next run. Values are picked with % and
    // not with a library distribution, whose results differ between implementations. The order in
    // which function arguments are evaluated can still vary from compiler to compiler.
    std::mt19937 random{20261214};

    // About one text in five is null, so unknown results occur often. The words include an empty
    // one, mixed case and non-ASCII letters to exercise folding.
    SqlValue random_text() {
        static const char* words[] = {"", "apple", "Apple pie", "BANANA", "straße", "Ölkanne", "pear"};
        if (random() % 5 == 0) return SqlValue::null();
        return SqlValue::text(words[random() % 7]);
    }

    // Half of the draws are integers from -3 to 3, as cases 2 and 3 share the default. Reals run
    // from -1.6 to 1.4 in steps of 0.25, an offset that keeps them off whole numbers. The cast
    // comes before the subtraction because the generator is unsigned and would wrap below zero.
    SqlValue random_number() {
        switch (random() % 4) {
        case 0: return SqlValue::null();
        case 1: return SqlValue::real(static_cast<double>(random() % 13) / 4.0 - 1.6);
        default: return SqlValue::integer(static_cast<std::int64_t>(random() % 7) - 3);
        }
    }

    // Choices 0 to 7 are single tests and 8 to 11 combine others. At depth 0 only the first eight
    // can be drawn, which ends the recursion; depth 3 therefore gives at most eight single tests.
    // The enum casts rely on values running from 0 to 5 for Comparison and 0 to 3 for TextTest.
    Predicate random_predicate(int depth) {
        static const char* columns[] = {"a", "b"};
        const std::string column = columns[random() % 2];
        const std::string text_column = "a";
        const int choice = static_cast<int>(random() % (depth > 0 ? 12 : 8));
        switch (choice) {
        case 0: return compare(static_cast<Comparison>(random() % 6), column, numeric_or_text());
        case 1: return text(static_cast<TextTest>(random() % 4), text_column, needle());
        case 2: return between(column, numeric_or_text(), numeric_or_text());
        case 3: return in(column, {numeric_or_text(), numeric_or_text()}, random() % 2 == 0);
        case 4: return eq(column, SqlValue::null());
        case 5: return ne(column, SqlValue::null());
        case 6: return key_in({random() % 10, random() % 10});
        case 7: return always();
        case 8: return all_of(random_predicate(depth - 1), random_predicate(depth - 1));
        case 9: return any_of(random_predicate(depth - 1), random_predicate(depth - 1));
        default: return negate(random_predicate(depth - 1));
        }
    }

    // Does not return null: a null bound to < or > yields no match in SQL, while memory treats -9
    // as greater than null. Null operands are therefore drawn only through eq and ne.
    SqlValue numeric_or_text() {
        if (random() % 3 == 0) return SqlValue::text(needle());
        return SqlValue::integer(static_cast<std::int64_t>(random() % 7) - 3);
    }

    std::string needle() {
        static const char* needles[] = {"", "a", "A", "pp", "APP", "ss", "straße", "öl", "Ö"};
        return needles[random() % 9];
    }
};

TEST_F(Differential, SqlAndMemoryKeepTheSameRows) {
    auto driver = open_or_fail(in_memory_options());
    ASSERT_TRUE(driver);
    // The columns a and b have no declared type, so SQLite stores each value as given. With a type
    // it could convert numbers and texts, and the strict comparison in memory would no longer see
    // the same data.
    ASSERT_TRUE(driver->execute_batch(R"(CREATE TABLE "item" ("id" INTEGER PRIMARY KEY, "a", "b");)"));
    for (std::int64_t id = 0; id < 40; ++id) {
        SqlValue b = random_number();
        // A real holding a whole number would meet integer values loosely in SQL.
        if (b.as_real() && *b.as_real() == static_cast<double>(static_cast<std::int64_t>(*b.as_real()))) {
            b = SqlValue::real(*b.as_real() + 0.125);
        }
        ASSERT_TRUE(driver->execute(R"(INSERT INTO "item" VALUES (?, ?, ?))", {SqlValue::integer(id), random_text(), b}));
    }
    // The last argument declares folding as available; otherwise key_statement would refuse each
    // predicate with a folded test.
    CatalogValue catalog({ModelTable::from(table_of("item"))}, {}, true);
    const std::vector<std::string> columns{"a", "b"};
    for (int round = 0; round < 300; ++round) {
        // No order is requested, so the statement sorts by key. The in-memory query below does the
        // same, which lets the two key lists be compared element by element.
        const Query query{std::nullopt, random_predicate(3), {}};
        auto statement = key_statement("item", query, catalog);
        ASSERT_TRUE(statement);
        SCOPED_TRACE(statement->sql);
        std::vector<model::KeyHandle> from_sql;
        ASSERT_TRUE(driver->query(statement->sql, statement->params, collect_keys(from_sql)));

        std::vector<model::KeyHandle> from_memory;
        // Reads the whole table without a WHERE clause, leaving the decision entirely to
        // evaluate().
        ASSERT_TRUE(driver->query(R"(SELECT "id", "a", "b" FROM "item" ORDER BY "id")", {}, [&](const SqlRow& row) {
            const std::vector<SqlValue> cells = row_cells(row);
            const auto key = *key_from_sql(cells[0]);
            // Only True keeps a row. Indeterminate drops it, just as WHERE drops a row whose
            // condition is NULL.
            if (evaluate(query.predicate, key, RowLookup(columns, cells)) == Truth::True) from_memory.push_back(key);
        }));
        EXPECT_EQ(from_sql, from_memory);
    }
}

} // namespace
} // namespace kuv::persistence
