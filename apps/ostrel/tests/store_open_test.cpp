#include "store_fixture.hpp"

#include <gmock/gmock.h>

namespace ostrel {
namespace {

using namespace fixtures;

TEST_F(StoreTest, NewFileGetsTheTablesAndOneDeviceRow) {
    EXPECT_TRUE(is_well_formed_id(store.actor));
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"_kuv_schema"},
                                                     {"planner_binding"},
                                                     {"planner_device"},
                                                     {"planner_document"},
                                                     {"planner_receipt"},
                                                     {"planner_server"}}));
    EXPECT_EQ(rows("SELECT slot, actor FROM planner_device"), (std::vector<std::vector<std::string>>{{"Int(1)", store.actor}}));
    EXPECT_EQ(rows("SELECT table_name, version FROM _kuv_schema"),
              (std::vector<std::vector<std::string>>{{"_db", "Int(2)"}}));
}

TEST_F(StoreTest, ReopeningKeepsTheActorAndTheDocuments) {
    const Document doc = create(DocumentKind::Task, {{"title", "kept"}});
    const std::string actor = store.actor;
    store = Store{};
    auto reopened = open_store(file_options(file));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->actor, actor);
    auto documents = load_documents(*reopened->container);
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->documents.at(doc.id), doc);
}

TEST_F(StoreTest, TamperedActorIsRefused) {
    for (const std::string& actor : {std::string(32, 'A'), std::string(31, 'a')}) {
        SCOPED_TRACE(actor);
        auto driver = store.container->driver();
        ASSERT_TRUE((*driver)->execute("UPDATE planner_device SET actor=?", {kuv::persistence::SqlValue::text(actor)}));
        auto again = install_schema(**driver);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), (kuv::persistence::PersistenceError{kuv::persistence::PersistenceErrorKind::Driver,
                                                                      "planner.identity", StoreError::Identity}));
    }
    {
        auto driver = store.container->driver();
        ASSERT_TRUE((*driver)->execute("UPDATE planner_device SET actor=x'05'", {}));
        auto not_text = install_schema(**driver);
        ASSERT_FALSE(not_text);
        EXPECT_EQ(not_text.error().to_string(), "Decode: expected TEXT, found Blob([5])");
    }
    store = Store{};
    EXPECT_FALSE(open_store(file_options(file)));
}

PersistResult<Store> open_with_planner_options() {
    auto options = planner_store_options();
    if (!options) return std::unexpected(options.error());
    return open_store(std::move(*options));
}

TEST(PlannerStoreOptions, WalkthroughOpensInMemoryWithAFreshActor) {
    kuv::testing::TempDir dir;
    kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", (dir.path() / "data").string()}, {"OSTREL_WALKTHROUGH", "1"}};
    auto first = open_with_planner_options();
    auto second = open_with_planner_options();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->container->has_file());
    EXPECT_NE(first->actor, second->actor);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
}

TEST(PlannerStoreOptions, OtherValuesUseTheFileInThePrivateDataDirectory) {
    for (const std::optional<std::string>& value : {std::optional<std::string>("true"), std::optional<std::string>("01"),
                                                   std::optional<std::string>()}) {
        SCOPED_TRACE(value.value_or("unset"));
        kuv::testing::TempDir dir;
        kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", (dir.path() / "data").string()}, {"OSTREL_WALKTHROUGH", value}};
        auto store = open_with_planner_options();
        ASSERT_TRUE(store) << store.error().to_string();
        EXPECT_TRUE(store->container->has_file());
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "ostrel-v1.sqlite"));
        EXPECT_EQ(std::filesystem::status(dir.path() / "data").permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
    }
}

TEST_F(StoreTest, OpeningWaitsForAnotherWriterAndFailsAfterTheBusyTimeout) {
    store = Store{};
    auto holder = kuv::persistence::ModelContainer::open(file_options(file), {}, {});
    ASSERT_TRUE(holder);
    {
        auto driver = (*holder)->driver();
        ASSERT_TRUE((*driver)->execute_batch("BEGIN IMMEDIATE"));
    }
    auto options = file_options(file);
    options.busy_timeout = 100;
    auto blocked = open_store(std::move(options));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, "database is locked in batch");
}

} // namespace
} // namespace ostrel
