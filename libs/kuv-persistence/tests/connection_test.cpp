#include "test_driver.hpp"

#include <kuv/testing/scoped_env.hpp>

#include <gmock/gmock.h>
#include <sqlite3.h>

namespace kuv::persistence {
namespace {

using namespace fixtures;
using ::testing::Contains;
using ::testing::HasSubstr;

ContainerOptions file_options(const kuv::testing::TempDir& dir, std::string name = "db.sqlite") {
    ContainerOptions options;
    options.path = dir.path() / name;
    return options;
}

TEST(OpenConnection, InMemoryKeepsItsJournalAndEnforcesForeignKeys) {
    auto driver = open_or_fail(in_memory_options());
    ASSERT_TRUE(driver);
    // Column 2 of database_list is the file path, which SQLite leaves empty for a database in
    // memory.
    EXPECT_EQ(rows_of(*driver, "PRAGMA database_list")[0][2], SqlValue::text(""));
    EXPECT_EQ(single(*driver, "PRAGMA journal_mode"), SqlValue::text("memory"));
    EXPECT_EQ(single(*driver, "PRAGMA foreign_keys"), SqlValue::integer(1));
}

TEST(OpenConnection, FileGetsWriteAheadLogAndBusyTimeout) {
    kuv::testing::TempDir dir;
    auto driver = open_or_fail(file_options(dir));
    ASSERT_TRUE(driver);
    EXPECT_EQ(single(*driver, "PRAGMA journal_mode"), SqlValue::text("wal"));
    // The options set no timeout here, so 5000 milliseconds is the default that opening applies.
    EXPECT_EQ(single(*driver, "PRAGMA busy_timeout"), SqlValue::integer(5000));
    EXPECT_EQ(single(*driver, "PRAGMA foreign_keys"), SqlValue::integer(1));
}

TEST(OpenConnection, SwitchesOff) {
    kuv::testing::TempDir dir;
    ContainerOptions options = file_options(dir);
    options.wal = false;
    options.foreign_keys = false;
    options.busy_timeout = 12;
    int opened = 0;
    // The hook gets the raw connection; the counter shows that one open calls it exactly once.
    options.on_open = std::make_shared<std::function<void(sqlite3*)>>([&](sqlite3* db) {
        EXPECT_NE(db, nullptr);
        ++opened;
    });
    auto driver = open_or_fail(std::move(options));
    ASSERT_TRUE(driver);
    EXPECT_EQ(opened, 1);
    // Without the switch to write-ahead logging, a new file stays in SQLite's default rollback
    // mode, "delete".
    EXPECT_EQ(single(*driver, "PRAGMA journal_mode"), SqlValue::text("delete"));
    EXPECT_EQ(single(*driver, "PRAGMA foreign_keys"), SqlValue::integer(0));
    EXPECT_EQ(single(*driver, "PRAGMA busy_timeout"), SqlValue::integer(12));
}

TEST(OpenConnection, KeyIsRefusedAfterTheFileIsCreated) {
    kuv::testing::TempDir dir;
    ContainerOptions options = file_options(dir);
    // Setting a key is enough to make the open fail; the error is Unsupported, not Driver.
    options.key = WipedText("secret");
    auto driver = open_connection(std::move(options));
    ASSERT_FALSE(driver);
    EXPECT_EQ(driver.error(), (PersistenceError{PersistenceErrorKind::Unsupported,
                                                "this build has no encryption: a key cannot be used"}));
}

TEST(OpenConnection, UnopenablePathFails) {
    kuv::testing::TempDir dir;
    ContainerOptions options;
    // SQLite creates a missing file but not a missing folder, so this path cannot be opened.
    options.path = dir.path() / "missing-folder" / "db.sqlite";
    auto driver = open_connection(std::move(options));
    ASSERT_FALSE(driver);
    EXPECT_EQ(driver.error().kind, PersistenceErrorKind::Driver);
    // The length 3 puts a NUL inside the path, which has to be refused and not cut short to "a".
    options.path = std::filesystem::path(std::string("a\0b", 3));
    EXPECT_FALSE(open_connection(std::move(options)));
}

TEST(OpenConnection, BusyDatabaseFailsAfterTheTimeoutAsDriverError) {
    kuv::testing::TempDir dir;
    auto holder = open_or_fail(file_options(dir));
    // BEGIN IMMEDIATE takes the write lock at once, and the batch ends without a COMMIT, so the
    // holder keeps the lock.
    ASSERT_TRUE(holder->execute_batch("CREATE TABLE t (v); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);"));
    ContainerOptions options = file_options(dir);
    // A short wait of 50 milliseconds keeps the test quick; the lock is not released in that time.
    options.busy_timeout = 50;
    auto waiter = open_or_fail(std::move(options));
    auto result = waiter->execute_batch("BEGIN IMMEDIATE");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (PersistenceError{PersistenceErrorKind::Driver, "database is locked in batch"}));
    // The same once the statement is cached from an earlier success.
    ASSERT_TRUE(holder->execute_batch("COMMIT"));
    ASSERT_TRUE(waiter->execute_batch("BEGIN IMMEDIATE"));
    // The waiter has to give up the lock again, or the holder's next BEGIN IMMEDIATE would itself
    // be refused.
    ASSERT_TRUE(waiter->execute_batch("COMMIT"));
    ASSERT_TRUE(holder->execute_batch("BEGIN IMMEDIATE"));
    result = waiter->execute_batch("BEGIN IMMEDIATE");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (PersistenceError{PersistenceErrorKind::Driver, "database is locked in batch"}));
}

TEST(KuvFold, LowerCasesTextAndGivesNullForOtherTypes) {
    auto driver = open_or_fail(in_memory_options());
    // The literal is split because "B" is a hex digit and would otherwise be read as part of the
    // \x80 escape.
    EXPECT_EQ(single(*driver, "SELECT kuv_fold(?)", {SqlValue::text("\xc3\x80" "B")}), SqlValue::text("\xc3\xa0" "b"));
    // Lower-casing has to look at the context: a sigma at the end of a word becomes \xcf\x82,
    // while one mapped by itself would become \xcf\x83.
    EXPECT_EQ(single(*driver, "SELECT kuv_fold(?)", {SqlValue::text("\xce\x9f\xce\x94\xce\x9f\xce\xa3")}),
              SqlValue::text("\xce\xbf\xce\xb4\xce\xbf\xcf\x82")); // ΟΔΟΣ -> οδος with final sigma
    // A number is not turned into text first: 42 gives null, not "42".
    for (const auto& value : {SqlValue::integer(42), SqlValue::blob({1}), SqlValue::null(), SqlValue::real(1.0)}) {
        EXPECT_EQ(single(*driver, "SELECT kuv_fold(?)", {value}), SqlValue::null()) << value.debug();
    }
    EXPECT_FALSE(driver->execute("SELECT kuv_fold(1, 2)", {}));
}

TEST(StatementObserver, ReportsExpandedStatementsAndForeignKeyActions) {
    std::vector<std::string> seen;
    ContainerOptions options = in_memory_options();
    options.observer = std::make_shared<std::function<void(std::string_view)>>(
        [&](std::string_view text) { seen.emplace_back(text); });
    auto driver = open_or_fail(std::move(options));
    ASSERT_TRUE(driver->execute_batch(
        "CREATE TABLE p (id INTEGER PRIMARY KEY);"
        "CREATE TABLE c (id INTEGER PRIMARY KEY, p INTEGER REFERENCES p(id) ON DELETE CASCADE);"
        "INSERT INTO p VALUES (1); INSERT INTO c VALUES (10, 1);"));
    // Drops the statements of the setup, so that what follows is matched against one call.
    seen.clear();
    ASSERT_TRUE(driver->execute("INSERT INTO p VALUES (?)", {SqlValue::integer(2)}));
    // The observer sees the bound value in place of the "?".
    EXPECT_THAT(seen, Contains("INSERT INTO p VALUES (2)"));
    seen.clear();
    // Row 10 of c refers to this row, so the delete cascades and the foreign-key action is
    // reported besides the statement itself.
    ASSERT_TRUE(driver->execute("DELETE FROM p WHERE id = ?", {SqlValue::integer(1)}));
    EXPECT_THAT(seen, Contains("DELETE FROM p WHERE id = 1"));
    EXPECT_THAT(seen, Contains("-- foreign-key action")) << ::testing::PrintToString(seen);
}

} // namespace
} // namespace kuv::persistence
