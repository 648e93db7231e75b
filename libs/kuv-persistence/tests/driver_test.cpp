/*
 * Drives one SQLite connection through binding, row delivery, batches, transactions, the statement
 * cache and content stamps, and checks both results and exact error texts. Most tests start from a
 * new in-memory database with one table `t`, write through `execute` or `execute_batch`, and read
 * back through the helpers `rows_of` and `single`. The cache tests run further queries from inside
 * a row callable, so that statements are evicted or asked for again while an outer one is still
 * being stepped. Content stamps are also compared across two connections to one file, where the
 * order of transactions and commits decides what each may see.
 */
#include "test_driver.hpp"

#include <kuv/testing/scoped_env.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>
#include <utility>

namespace kuv::persistence {
namespace {

using namespace fixtures;
using ::testing::HasSubstr;

class DriverTest : public ::testing::Test {
protected:
    // Opened while the fixture is constructed, before SetUp, which is why SetUp checks the pointer
    // before using it.
    std::unique_ptr<Driver> driver = open_or_fail(in_memory_options());

    void SetUp() override {
        ASSERT_TRUE(driver);
        // `v` has no declared type, so SQLite converts nothing on storing and a value comes back
        // in the kind it was bound as.
        ASSERT_TRUE(driver->execute_batch("CREATE TABLE t (k INTEGER PRIMARY KEY, v);"));
    }
};

TEST_F(DriverTest, ExecuteBindsEveryKindAndCountsChanges) {
    // One value of each storage kind. The text holds a character of two bytes in UTF-8 and the
    // blob a zero byte, so a length counted in characters or ended at a zero would show.
    const SqlParams values = {SqlValue::null(), SqlValue::integer(-7), SqlValue::real(1.5),
                              SqlValue::text("tëxt"), SqlValue::blob({0, 255, 7})};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The index serves as the key, so `ORDER BY k` returns the rows in the order of `values`
        // and they can be compared by position.
        auto changed = driver->execute("INSERT INTO t (k, v) VALUES (?, ?)",
                                       {SqlValue::integer(static_cast<std::int64_t>(i)), values[i]});
        ASSERT_TRUE(changed) << changed.error().to_string();
        EXPECT_EQ(*changed, 1u);
    }
    auto rows = rows_of(*driver, "SELECT v FROM t ORDER BY k");
    ASSERT_EQ(rows.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(rows[i][0], values[i]) << values[i].debug();
    // No WHERE clause, so the count covers the five rows inserted above.
    EXPECT_EQ(driver->execute("UPDATE t SET v = 0", {}), 5u);
}

TEST_F(DriverTest, ExecuteRefusals) {
    struct Case {
        std::string sql;
        SqlParams params;
        // A part the message must contain. Empty marks the case that has to succeed once and fail
        // when it is run again.
        std::string message_part;
    };
    // The order matters: the refused statements must leave the table empty. Had the text with two
    // INSERTs run its first one, SQLite would have given that row key 1, and the last case would
    // already fail on its first run.
    const std::vector<Case> cases = {
        {"SELECT 1", {}, "execute returned rows in `SELECT 1`"},
        {"INSERT INTO t (v) VALUES (?)", {SqlValue::integer(1), SqlValue::integer(2)}, "in `INSERT INTO t (v) VALUES (?)`"},
        {"INSERT INTO t (v) VALUES (?)", {}, "wrong number of parameters"},
        {"INSERT INTO t (v) VALUES (1); INSERT INTO t (v) VALUES (2)", {}, "multiple statements"},
        {"INSERT INTO nowhere VALUES (1)", {}, "no such table: nowhere in `INSERT INTO nowhere VALUES (1)`"},
        {"INSERT INTO t (k) VALUES (1)", {}, ""}, // the second run below hits the unique key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto result = driver->execute(c.sql, c.params);
        if (c.message_part.empty()) {
            ASSERT_TRUE(result);
            result = driver->execute(c.sql, c.params);
            ASSERT_FALSE(result);
            EXPECT_THAT(result.error().message, HasSubstr("UNIQUE constraint failed: t.k in `"));
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, PersistenceErrorKind::Driver);
            EXPECT_THAT(result.error().message, HasSubstr(c.message_part));
        }
    }
    // What `execute` refuses is a row, not a SELECT as such: this one yields none.
    EXPECT_TRUE(driver->execute("SELECT 1 WHERE 0", {})) << "a SELECT without rows succeeds";
    // The text after the semicolon is only a comment, so it does not count as a second statement.
    EXPECT_TRUE(driver->execute("INSERT INTO t (v) VALUES (1); -- trailing comment", {}));
}

TEST_F(DriverTest, QueryHandsRowsInOrderAndNothingForAnEmptyResult) {
    // Inserted as 3, 2, 1, so the order of insertion cannot pass for the order asked for.
    for (int i = 3; i > 0; --i) ASSERT_TRUE(driver->execute("INSERT INTO t (k, v) VALUES (?, ?)", {SqlValue::integer(i), SqlValue::text(std::to_string(i))}));
    auto rows = rows_of(*driver, "SELECT k, v FROM t WHERE k > ? ORDER BY k", {SqlValue::integer(1)});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<SqlValue>{SqlValue::integer(2), SqlValue::text("2")}));
    int calls = 0;
    // An empty result is a success in which the callable is not called once.
    EXPECT_TRUE(driver->query("SELECT * FROM t WHERE 0", {}, [&](const SqlRow&) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(DriverTest, InvalidTextIsRepairedWhenRead) {
    ASSERT_TRUE(driver->execute("INSERT INTO t (v) VALUES (CAST(x'61ff62' AS TEXT))", {}));
    // The byte ff cannot occur in UTF-8 and comes back as U+FFFD, the bytes ef bf bd, while the
    // letters around it are kept. The literal is split because a `b` straight after `\xbd` would
    // be read as another hex digit.
    EXPECT_EQ(single(*driver, "SELECT v FROM t"), SqlValue::text("a\xef\xbf\xbd" "b"));
}

TEST_F(DriverTest, QueryUncachedGivesColumnNames) {
    ASSERT_TRUE(driver->execute("INSERT INTO t (k, v) VALUES (1, 'x')", {}));
    std::vector<std::string> names;
    std::vector<SqlValue> cells;
    auto ran = driver->query_uncached("SELECT k AS key, v FROM t WHERE k = ?", {SqlValue::integer(1)},
                                      [&](const std::vector<std::string>& columns, const SqlRow& row) {
                                          names = columns;
                                          // The query has two columns. Asking for a third gives
                                          // null, not an error.
                                          cells = {row.get(0), row.get(1), row.get(2)};
                                      });
    ASSERT_TRUE(ran);
    EXPECT_EQ(names, (std::vector<std::string>{"key", "v"}));
    EXPECT_EQ(cells, (std::vector<SqlValue>{SqlValue::integer(1), SqlValue::text("x"), SqlValue::null()}));
    // Like `execute`, this call takes one statement, and its error quotes the whole text it was
    // given.
    auto twice = driver->query_uncached("SELECT 1; SELECT 2", {}, [](const auto&, const auto&) {});
    ASSERT_FALSE(twice);
    EXPECT_THAT(twice.error().message, HasSubstr("in `SELECT 1; SELECT 2`"));
}

TEST_F(DriverTest, BatchRunsEveryStatementAndNamesTheBatchOnFailure) {
    EXPECT_TRUE(driver->execute_batch("INSERT INTO t (v) VALUES (1); PRAGMA user_version; INSERT INTO t (v) VALUES (2);"));
    EXPECT_EQ(single(*driver, "SELECT count(*) FROM t"), SqlValue::integer(2));
    auto failed = driver->execute_batch("INSERT INTO t (v) VALUES (3); INSERT INTO nowhere VALUES (1);");
    ASSERT_FALSE(failed);
    // A failing batch is named only as `batch`; its SQL is not quoted, unlike in the errors of
    // `execute`.
    EXPECT_EQ(failed.error().message, "no such table: nowhere in batch");
}

TEST_F(DriverTest, AOneStatementBatchRunsEveryTimeItIsRepeated) {
    // The second and later runs come from the statement cache.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // The texts are the same in each round, and round n must leave n rows. A cached statement
        // that was not reset after its last run would fail or skip its work here.
        ASSERT_TRUE(driver->execute_batch("BEGIN IMMEDIATE"));
        ASSERT_TRUE(driver->execute_batch("INSERT INTO t (v) VALUES (1);"));
        ASSERT_TRUE(driver->execute_batch("PRAGMA user_version"));
        ASSERT_TRUE(driver->commit());
        EXPECT_EQ(single(*driver, "SELECT count(*) FROM t"), SqlValue::integer(round));
    }
    ASSERT_TRUE(driver->execute_batch("BEGIN IMMEDIATE"));
    // Fails inside SQLite on a statement that has just run well. After the rollback the same text
    // must work again, so an error must not spoil the cached statement.
    auto nested = driver->execute_batch("BEGIN IMMEDIATE");
    ASSERT_FALSE(nested);
    EXPECT_EQ(nested.error().message, "cannot start a transaction within a transaction in batch");
    ASSERT_TRUE(driver->rollback());
    EXPECT_TRUE(driver->execute_batch("BEGIN IMMEDIATE"));
}

TEST_F(DriverTest, TransactionsArePlainStatements) {
    ASSERT_TRUE(driver->begin());
    ASSERT_TRUE(driver->execute("INSERT INTO t (v) VALUES (1)", {}));
    ASSERT_TRUE(driver->rollback());
    EXPECT_EQ(single(*driver, "SELECT count(*) FROM t"), SqlValue::integer(0));
    ASSERT_TRUE(driver->begin());
    ASSERT_TRUE(driver->execute("INSERT INTO t (v) VALUES (1)", {}));
    ASSERT_TRUE(driver->commit());
    EXPECT_EQ(single(*driver, "SELECT count(*) FROM t"), SqlValue::integer(1));
    // The transaction was closed by the commit above, and SQLite reports a COMMIT without one as
    // an error.
    EXPECT_FALSE(driver->commit()) << "no transaction is open";
}

// Runs `count` distinct statements, more than the cache holds, each checked.
void run_distinct_statements(Driver& driver, int count, int round) {
    // `i` is written into the SQL and so makes each text distinct, while `round` is bound. A
    // second round therefore repeats the texts of the first with another parameter: `SELECT 5 + ?`
    // gives 5 in round 0 and 6 in round 1, and a stale binding would show.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(single(driver, fmt::format("SELECT {} + ?", i), {SqlValue::integer(round)}), SqlValue::integer(i + round));
    }
}

TEST_F(DriverTest, StatementCacheKeepsWorkingPastItsCapacity) {
    for (int k = 1; k <= 3; ++k) ASSERT_TRUE(driver->execute("INSERT INTO t (k) VALUES (?)", {SqlValue::integer(k)}));
    // Every round evicts the whole cache while the outer query is being
    // stepped, and the cached statements of the round before are gone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<SqlValue> outer;
        auto ran = driver->query("SELECT k FROM t ORDER BY k", {}, [&](const SqlRow& row) {
            outer.push_back(row.get(0));
            // Runs for each of the three outer rows, so 120 queries pass through the cache while
            // the outer statement is in use. The 40 after the loop run with no statement being
            // stepped.
            run_distinct_statements(*driver, 40, round);
        });
        ASSERT_TRUE(ran) << ran.error().to_string();
        EXPECT_EQ(outer, (std::vector<SqlValue>{SqlValue::integer(1), SqlValue::integer(2), SqlValue::integer(3)}));
        run_distinct_statements(*driver, 40, round);
    }
}

// The rows a query delivers while its row callable runs `nested` for each.
// A query that starts its rows over and over is cut off.
std::vector<std::int64_t> keys_delivered(Driver& driver, std::string_view sql, const std::function<void()>& nested) {
    std::vector<std::int64_t> keys;
    // The key is read and stored before `nested` runs, so the list shows what the outer query
    // delivered whatever the nested work does.
    auto ran = driver.query(sql, {}, [&](const SqlRow& row) {
        const SqlValue key = row.get(0);
        keys.push_back(*key.as_int());
        // If a nested run rewound the outer statement, the keys would come as 1, 1, 1 without end.
        // A failed expectation would not stop the query, so an exception has to.
        if (keys.size() > 100) throw std::runtime_error(fmt::format("endless rows from {}", sql));
        nested();
    });
    // The keys gathered so far are still returned, so the caller's comparison also shows how far
    // the query came.
    if (!ran) ADD_FAILURE() << ran.error().to_string();
    return keys;
}

TEST_F(DriverTest, AStatementBeingSteppedIsNeverSharedNorFinalised) {
    for (int k = 1; k <= 3; ++k) ASSERT_TRUE(driver->execute("INSERT INTO t (k) VALUES (?)", {SqlValue::integer(k)}));
    const std::string all_keys = "SELECT k FROM t ORDER BY k";
    const std::vector<std::int64_t> every_key = {1, 2, 3};
    // Queries nested `depth` deep, each a text of its own, all stepped at
    // once (the next level starts at the first row): past the cache's
    // capacity every entry is busy.
    std::function<void(int)> nest = [&](int depth) {
        if (depth == 0) return;
        // The depth makes the text unique, but the bound lies below each key, so every level
        // delivers 1, 2, 3.
        const std::string sql = fmt::format("SELECT k FROM t WHERE k > -{} ORDER BY k", depth);
        bool first_row = true;
        // `exchange` gives true for the first row and false after it, so each level starts the
        // next one once. Descending at every row would multiply the work by three per level, about
        // 387 million queries at depth 18.
        EXPECT_EQ(keys_delivered(*driver, sql, [&] { if (std::exchange(first_row, false)) nest(depth - 1); }), every_key) << sql;
    };
    struct Case {
        std::string name;
        std::function<void()> nested;
    };
    // The cases differ in what they do to the cache while `all_keys` is being stepped: evict from
    // it, write to the table being read, ask for the busy text again, or fill it with busy
    // statements. The UPDATE changes `v` alone, so the keys still to come stay the same.
    const std::vector<Case> cases = {
        {"more statements than the cache holds", [&] { run_distinct_statements(*driver, 17, 0); }},
        {"writes through the same connection", [&] { ASSERT_TRUE(driver->execute("UPDATE t SET v = k", {})); }},
        {"the same text inside its own callable",
         [&] { EXPECT_EQ(keys_delivered(*driver, all_keys, [] {}), every_key); }},
        {"the same text two levels deep",
         [&] { EXPECT_EQ(keys_delivered(*driver, all_keys, [&] { EXPECT_EQ(rows_of(*driver, all_keys).size(), 3u); }), every_key); }},
        {"queries nested deeper than the cache holds", [&] { nest(18); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys_delivered(*driver, all_keys, c.nested), every_key);
        // Run once nothing is being stepped any more, to show that the statement was left reset.
        EXPECT_EQ(rows_of(*driver, all_keys).size(), 3u) << "the cached statement still serves afterwards";
    }
}

TEST_F(DriverTest, ContentStampMovesWithEveryCommitOfThisConnection) {
    const auto before = driver->content_stamp();
    ASSERT_TRUE(before);
    (void)rows_of(*driver, "SELECT * FROM t");
    EXPECT_EQ(driver->content_stamp(), before) << "a read changes nothing";
    ASSERT_TRUE(driver->execute("INSERT INTO t (v) VALUES (1)", {}));
    const auto inserted = driver->content_stamp();
    EXPECT_NE(inserted, before);
    ASSERT_TRUE(driver->execute_batch("BEGIN IMMEDIATE"));
    // Opening a write transaction is not a change in itself. The stamp moves through the UPDATE
    // and its commit below.
    EXPECT_EQ(driver->content_stamp(), inserted) << "nothing changed since the commit";
    ASSERT_TRUE(driver->execute("UPDATE t SET v = 2", {}));
    ASSERT_TRUE(driver->commit());
    EXPECT_NE(driver->content_stamp(), inserted);

    auto other = open_or_fail(in_memory_options());
    ASSERT_TRUE(other);
    // Two databases with like histories could otherwise give equal stamps, so the connection is
    // part of the stamp.
    EXPECT_NE(other->content_stamp()->connection, driver->content_stamp()->connection);
}

TEST(ContentStampTest, ATransactionSeesAnotherConnectionsCommit) {
    kuv::testing::TempDir dir;
    ContainerOptions options;
    options.path = dir.path() / "shared.sqlite";
    // `options` is passed without a move because both connections need the same path.
    auto mine = open_or_fail(options);
    auto theirs = open_or_fail(options);
    ASSERT_TRUE(mine && theirs);
    ASSERT_TRUE(mine->execute_batch("CREATE TABLE t (k INTEGER PRIMARY KEY, v);"));
    const auto committed = mine->content_stamp();
    ASSERT_TRUE(committed);

    // The control run: nobody else has committed, so the stamp read inside a transaction equals
    // the one from before.
    ASSERT_TRUE(mine->execute_batch("BEGIN IMMEDIATE"));
    EXPECT_EQ(mine->content_stamp(), committed);
    // Ends the write lock. SQLite allows one writer at a time, so the other connection could not
    // insert while this transaction was open.
    ASSERT_TRUE(mine->rollback());
    ASSERT_TRUE(theirs->execute("INSERT INTO t (v) VALUES (1)", {}));
    ASSERT_TRUE(mine->execute_batch("BEGIN IMMEDIATE"));
    // Read inside the transaction, after the other connection's commit, so the stamp must differ
    // although this connection wrote nothing.
    const auto seen = mine->content_stamp();
    ASSERT_TRUE(mine->rollback());
    EXPECT_NE(seen, committed);
    // The connection part stays equal, so the difference above comes from the content.
    EXPECT_EQ(seen->connection, committed->connection);
}

TEST(SqlValueTest, DebugFormsAndTextAccess) {
    EXPECT_EQ(SqlValue::null().debug(), "Null");
    EXPECT_EQ(SqlValue::integer(42).debug(), "Int(42)");
    EXPECT_EQ(SqlValue::real(1.5).debug(), "Real(1.5)");
    EXPECT_EQ(SqlValue::text("a\"b").debug(), R"(Text("a\"b"))");
    EXPECT_EQ(SqlValue::blob({1, 2}).debug(), "Blob([1, 2])");
    EXPECT_EQ(SqlValue::text("x").as_text(), "x");
    // Text access does not convert: an integer is refused with a Decode error that carries the
    // value's debug form.
    auto refused = SqlValue::integer(42).as_text();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (PersistenceError{PersistenceErrorKind::Decode, "expected TEXT, found Int(42)"}));
    EXPECT_EQ(refused.error().to_string(), "Decode: expected TEXT, found Int(42)");
    // A quote inside an identifier is doubled, as SQL requires, so `a"b` cannot end the quoted
    // name early.
    EXPECT_EQ(quote_ident(R"(a"b)"), R"("a""b")");
}

} // namespace
} // namespace kuv::persistence
