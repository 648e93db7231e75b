// The planner's schema versions: a newer database, one that lost a table and
// a damaged one are refused and left byte for byte as they were; an older
// one is brought up to date with its device and documents.
#include "store_fixture.hpp"

#include <kuv/persistence/testing/damaged_pages.hpp>
#include <kuv/testing/file_bytes.hpp>

#include <fmt/format.h>

namespace ostrel {
namespace {

using namespace fixtures;
using kuv::persistence::PersistenceErrorKind;
using kuv::testing::file_bytes;
using kuv::testing::folder_bytes;

class StoreSchema : public StoreTest {
protected:
    // Changes the closed database with a plain connection, as another program would.
    void alter(std::string_view sql) {
        store = Store{};
        auto raw = kuv::persistence::ModelContainer::open(file_options(file), {}, {});
        ASSERT_TRUE(raw);
        auto driver = (*raw)->driver();
        ASSERT_TRUE((*driver)->execute_batch(sql));
    }

    // Opens the altered file and expects a refusal that leaves it untouched.
    kuv::persistence::PersistenceError refusal() {
        const std::string before = file_bytes(file);
        auto opened = open_store(file_options(file));
        EXPECT_FALSE(opened);
        EXPECT_EQ(file_bytes(file), before) << "the refused database was changed";
        return opened ? kuv::persistence::PersistenceError{} : opened.error();
    }
};

TEST_F(StoreSchema, NewerDatabaseIsRefusedUntouched) {
    create(DocumentKind::Task, {{"title", "kept"}});
    alter("UPDATE _kuv_schema SET version=99 WHERE table_name='_db'");
    const auto error = refusal();
    EXPECT_EQ(error.kind, PersistenceErrorKind::Schema);
    EXPECT_EQ(error.message, "database is at version 99, newer than this build's 2 — refusing to open (an old app "
                             "writing a new schema is how data rots)");
}

TEST_F(StoreSchema, MissingTableIsReportedNotMadeAgain) {
    for (const char* table : {"planner_document", "planner_device", "planner_receipt", "planner_server",
                              "planner_binding"}) {
        SCOPED_TRACE(table);
        std::filesystem::remove(file);
        std::filesystem::remove(file.string() + "-device");
        auto fresh = open_store(file_options(file));
        ASSERT_TRUE(fresh);
        store = std::move(*fresh);
        create(DocumentKind::Task, {{"title", "kept"}});
        alter(fmt::format("DROP TABLE {}", table));
        EXPECT_EQ(refusal().code, StoreError::MissingTable);
    }
}

// A database written before the planner recorded its schema version: the
// four tables and no version.
TEST_F(StoreSchema, DatabaseOfAnEarlierBuildIsBroughtUpToDate) {
    const Document doc = create(DocumentKind::Task, {{"title", "kept"}});
    const std::string actor = store.actor;
    alter("DROP TABLE planner_binding; DELETE FROM _kuv_schema;");
    auto reopened = open_store(file_options(file));
    ASSERT_TRUE(reopened) << reopened.error().to_string();
    store = std::move(*reopened);
    EXPECT_EQ(store.actor, actor) << "nothing tells a copy of it apart yet";
    EXPECT_EQ(load_documents(*store.container)->documents.at(doc.id), doc);
    EXPECT_EQ(rows("SELECT version FROM _kuv_schema WHERE table_name='_db'"),
              (std::vector<std::vector<std::string>>{{"Int(2)"}}));
}

// Some hundred bytes overwritten inside the documents' pages, as a bad
// sector or a stray write leaves them: the database is refused before
// anything is written to it or beside it, naming the file.
TEST_F(StoreSchema, DamagedDatabaseIsRefusedUntouched) {
    for (int i = 0; i < 300; ++i) create(DocumentKind::Task, {{"title", fmt::format("Errand {} {}", i, std::string(60, 'x'))}});
    store = Store{};
    const auto pages = kuv::persistence::testing::table_pages(file, "planner_document");
    ASSERT_GE(pages.leaves.size(), 3u);
    kuv::persistence::testing::overwrite_bytes(file, pages.offset(pages.leaves[1]) + 100, 300, '\0');
    const auto folder_before = folder_bytes(dir.path());
    const auto error = refusal();
    EXPECT_TRUE(kuv::persistence::is_damaged(error)) << error.to_string();
    EXPECT_EQ(error.file, file);
    EXPECT_EQ(folder_bytes(dir.path()), folder_before) << "no device record, claim or log was written";
}

TEST_F(StoreSchema, EarlierDatabaseMissingATableIsRefusedUntouched) {
    alter("DROP TABLE planner_binding; DELETE FROM _kuv_schema; DROP TABLE planner_document;");
    EXPECT_EQ(refusal().code, StoreError::MissingTable);
}

} // namespace
} // namespace ostrel
