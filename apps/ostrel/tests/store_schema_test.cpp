// The planner's schema versions: a newer database and one that lost a table
// are refused and left byte for byte as they were; an older one is brought
// up to date with its device and documents.
#include "store_fixture.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace ostrel {
namespace {

using namespace fixtures;
using kuv::persistence::PersistenceErrorKind;

std::string bytes_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        const std::string before = bytes_of(file);
        auto opened = open_store(file_options(file));
        EXPECT_FALSE(opened);
        EXPECT_EQ(bytes_of(file), before) << "the refused database was changed";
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

TEST_F(StoreSchema, EarlierDatabaseMissingATableIsRefusedUntouched) {
    alter("DROP TABLE planner_binding; DELETE FROM _kuv_schema; DROP TABLE planner_document;");
    EXPECT_EQ(refusal().code, StoreError::MissingTable);
}

} // namespace
} // namespace ostrel
