// A database file SQLite finds damaged: the check before opening refuses it
// without writing it or anything beside it, and a connection that meets the
// damage later writes to it no more.
#include "test_driver.hpp"

#include <kuv/persistence/file_check.hpp>
#include <kuv/persistence/testing/damaged_pages.hpp>
#include <kuv/testing/file_bytes.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gmock/gmock.h>


namespace kuv::persistence {
namespace {

using namespace fixtures;
using kuv::persistence::testing::overwrite_bytes;
using kuv::persistence::testing::table_pages;
using kuv::testing::file_bytes;
using kuv::testing::folder_bytes;
using ::testing::HasSubstr;

// Each test gets its own temporary folder and database, so it may damage the file without
// affecting another test.
class DamagedFile : public ::testing::Test {
protected:
    kuv::testing::TempDir dir;
    // Must stay declared after `dir`: members are initialised in order, and this one calls
    // `dir.path()`.
    std::filesystem::path file = dir.path() / "db.sqlite";

    // A file database of a few hundred rows over many pages, closed.
    void SetUp() override {
        ContainerOptions options;
        options.path = file;
        // A local, so the connection closes when SetUp returns. The tests rely on that: they
        // snapshot and overwrite the file as one nobody holds open.
        auto driver = open_or_fail(std::move(options));
        ASSERT_TRUE(driver);
        ASSERT_TRUE(driver->execute_batch("CREATE TABLE note (id INTEGER PRIMARY KEY, text TEXT NOT NULL);"
                                          "CREATE TABLE other (id INTEGER PRIMARY KEY)"));
        // `%.100c` repeats the character 100 times, so each text is a little over 100 bytes and
        // the 300 rows hold over 32,000 bytes. The tests below need that size, as they pick the
        // second of at least three leaves.
        ASSERT_TRUE(driver->execute_batch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                                          "INSERT INTO note SELECT i, printf('note %d %.100c', i, 'x') FROM n"));
    }

    // The caller owns the connection, and the file stays open until the pointer is reset or goes
    // out of scope.
    std::unique_ptr<Driver> open() {
        ContainerOptions options;
        options.path = file;
        return open_or_fail(std::move(options));
    }
};

TEST_F(DamagedFile, AnIntactFileIsCheckedWithoutAnythingWrittenBesideIt) {
    // The snapshot covers the names in the folder as well as the bytes, so a journal or log left
    // behind by the check would also break the comparison.
    const auto before = folder_bytes(dir.path());
    ASSERT_EQ(before.size(), 1u) << "the closed database is one file";
    EXPECT_TRUE(check_database_file(file));
    EXPECT_EQ(folder_bytes(dir.path()), before);
    EXPECT_TRUE(check_database_file(dir.path() / "missing.sqlite")) << "a new file is the opening's to make";
    EXPECT_TRUE(check_database_file(dir.path())) << "a folder is the opening's to refuse";
}

TEST_F(DamagedFile, DamagedPagesAreFoundAndNothingIsWritten) {
    const auto pages = table_pages(file, "note");
    ASSERT_GE(pages.leaves.size(), 3u);
    // `leaves[1]` is neither the root nor the first leaf, so damage there is met only by a check
    // that walks the table.
    const std::int64_t leaf = pages.leaves[1];
    // `offset` counts from the start of the file, and `pages.offset(n)` is where page n begins.
    // With pages of 4096 bytes the middle case would start 2048 bytes into the leaf.
    // `pages.offset(leaf + 1) - 300` covers the leaf's last 300 bytes, where SQLite puts the first
    // cells it stores in a page.
    struct Case {
        const char* what;
        std::int64_t offset;
        std::size_t count;
        char fill;
    };
    // Zeros in the middle of a leaf leave every row readable but some wrong.
    for (const Case& damage : {Case{"the root's header", pages.offset(pages.root), 200, '\x5a'},
                               Case{"a leaf's header", pages.offset(leaf), 200, '\xff'},
                               Case{"the middle of a leaf", pages.offset(leaf) + pages.page_size / 2, 300, '\0'},
                               Case{"the end of a leaf", pages.offset(leaf + 1) - 300, 300, 'A'}}) {
        SCOPED_TRACE(damage.what);
        const std::string intact = file_bytes(file);
        overwrite_bytes(file, damage.offset, damage.count, damage.fill);
        // Taken after the damage, so the comparison below would also catch a check that tried to
        // repair the file.
        const auto before = folder_bytes(dir.path());
        auto checked = check_database_file(file);
        ASSERT_FALSE(checked);
        EXPECT_TRUE(is_damaged(checked.error())) << checked.error().to_string();
        EXPECT_EQ(checked.error().file, file);
        EXPECT_THAT(checked.error().message, HasSubstr(file.string()));
        EXPECT_EQ(folder_bytes(dir.path()), before);
        // Puts the intact bytes back so that the next case meets its own damage alone. The stream
        // is a temporary: it is flushed and closed at the end of this statement, before the next
        // round reads the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << intact;
    }
}

TEST_F(DamagedFile, AFileThatIsNoDatabaseOrCutShortIsFoundDamaged) {
    const std::string intact = file_bytes(file);
    // The first content lacks SQLite's header altogether. The second keeps a valid header and
    // first page, but half of the pages that the header and the tables refer to are gone.
    for (const std::string& bytes : {std::string(8192, '\x17'), intact.substr(0, intact.size() / 2)}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        auto checked = check_database_file(file);
        ASSERT_FALSE(checked);
        EXPECT_TRUE(is_damaged(checked.error())) << checked.error().to_string();
        EXPECT_EQ(file_bytes(file), bytes);
    }
}

// A log left beside the file by a planner that stopped holds part of the
// database: the check reads it too, and writes neither into the other.
TEST_F(DamagedFile, ALogLeftBesideTheFileIsReadAndNotMovedIntoIt) {
    auto writer = open();
    // Without automatic checkpoints the DELETE below stays in the log, so file and log really
    // differ in content.
    ASSERT_TRUE(writer->execute_batch("PRAGMA wal_autocheckpoint=0"));
    ASSERT_TRUE(writer->execute("DELETE FROM note WHERE id > 10", {}));
    const auto left = dir.path() / "left";
    std::filesystem::create_directory(left);
    // Copied while the writer is still open: closing the last connection would move the log into
    // the file and delete it. The copy keeps the pair as a stopped process would leave it.
    for (const char* suffix : {"", "-wal"})
        std::filesystem::copy_file(file.string() + suffix, (left / "db.sqlite").string() + suffix);
    writer.reset();

    const auto copy = left / "db.sqlite";
    const auto before = folder_bytes(left);
    EXPECT_TRUE(check_database_file(copy));
    // File and log are compared by name instead of as a whole folder, so other files beside them
    // do not count here.
    EXPECT_EQ(file_bytes(copy), before.at("db.sqlite"));
    EXPECT_EQ(file_bytes(left / "db.sqlite-wal"), before.at("db.sqlite-wal"));

    // A page the log does not hold again.
    const auto pages = table_pages(copy, "other");
    // The DELETE touched `note` and not `other`, so the log has no newer copy of this root page.
    // With one, SQLite would read the page from the log and never see the damage.
    overwrite_bytes(copy, pages.offset(pages.root), 200, '\xff');
    const std::string damaged = file_bytes(copy);
    auto checked = check_database_file(copy);
    ASSERT_FALSE(checked);
    EXPECT_TRUE(is_damaged(checked.error()));
    EXPECT_EQ(file_bytes(copy), damaged);
    EXPECT_EQ(file_bytes(left / "db.sqlite-wal"), before.at("db.sqlite-wal"));
}

// Damage met by a read after opening: reads go on, writes stop, and the
// file is not written again, not even when the connection closes.
TEST_F(DamagedFile, AConnectionThatMeetsDamageWritesNoMore) {
    auto driver = open();
    // Empties the log into the file, so that later reads take the pages of `note` from the file
    // that is about to be damaged.
    ASSERT_TRUE(driver->execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"));
    const auto pages = table_pages(file, "note");
    overwrite_bytes(file, pages.offset(pages.leaves[1]), 200, '\xff');
    // Drops the pages this connection has cached. Otherwise the query could be answered from
    // memory and the damage would go unnoticed.
    ASSERT_TRUE(driver->execute_batch("PRAGMA shrink_memory"));
    const std::string damaged = file_bytes(file);

    auto read = driver->query("SELECT text FROM note", {}, [](const SqlRow&) {});
    ASSERT_FALSE(read);
    EXPECT_TRUE(is_damaged(read.error())) << read.error().to_string();
    EXPECT_EQ(read.error().file, file);

    // `other` lies on a page of its own that was not overwritten, so it can still be counted.
    EXPECT_EQ(single(*driver, "SELECT count(*) FROM other"), SqlValue::integer(0)) << "reads go on";
    auto written = driver->execute("INSERT INTO other VALUES(1)", {});
    ASSERT_FALSE(written);
    EXPECT_TRUE(is_damaged(written.error()));
    EXPECT_EQ(written.error().message, "the database file is damaged: nothing more is written to it");
    auto writing = driver->execute_batch("BEGIN IMMEDIATE");
    EXPECT_TRUE(!writing && is_damaged(writing.error())) << "a write transaction is not even begun";
    auto batch = driver->execute_batch("INSERT INTO other VALUES(2); INSERT INTO other VALUES(3)");
    EXPECT_TRUE(!batch && is_damaged(batch.error()));
    // Closing is the last moment at which a connection could still write, through a final
    // checkpoint, so the bytes are compared after it.
    driver.reset();
    EXPECT_EQ(file_bytes(file), damaged);
}

} // namespace
} // namespace kuv::persistence
