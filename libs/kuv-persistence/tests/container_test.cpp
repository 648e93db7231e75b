/*
 * Tests the container from two sides. The first fixture opens one database file again and again
 * with different migration stages, and checks which stages ran, what version was stored and what
 * was refused. The second emits model changes to a container in memory and follows them from
 * pending edit to save. Between them stand tests of the open hooks, the exclusive driver borrow
 * and the registry of live containers.
 */
#include "test_driver.hpp"
#include "test_model.hpp"

#include <kuv/persistence/container.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <fmt/format.h>
#include <sqlite3.h>
#include <gmock/gmock.h>

namespace kuv::persistence {
namespace {

using namespace fixtures;

// Stages that record their runs and leave a table behind as their change.
class ContainerVersions : public ::testing::Test {
protected:
    // One folder for the whole test, so each open() reaches the same file and finds what the
    // earlier ones stored.
    kuv::testing::TempDir dir;
    std::vector<std::string> ran;
    std::vector<std::string> statements;  // every statement run, in order

    ContainerOptions options() {
        // The observer writes into the fixture through `this`, so a container opened with these
        // options must not outlive the fixture.
        ContainerOptions o;
        o.path = dir.path() / "db.sqlite";
        o.observer = std::make_shared<std::function<void(std::string_view)>>(
            [this](std::string_view text) { statements.emplace_back(text); });
        return o;
    }

    // Builds a stage that notes its run as "from->to" and creates a table named after both
    // numbers. A failing stage creates its table first, so that a rollback has something to undo.
    MigrationStage stage(std::uint32_t from, std::uint32_t to, bool fails = false) {
        return MigrationStage{from, to, [this, from, to, fails](Driver& driver) -> PersistResult<void> {
                                  // Noted before any work, so a stage that fails later still
                                  // counts as having run.
                                  ran.push_back(fmt::format("{}->{}", from, to));
                                  if (auto made = driver.execute_batch(fmt::format("CREATE TABLE s{}_{} (x);", from, to)); !made) {
                                      return made;
                                  }
                                  if (fails) return fail(PersistenceErrorKind::Driver, "stage failed");
                                  return {};
                              }};
    }

    template <class... Stages>
    PersistResult<std::shared_ptr<ModelContainer>> open(Stages... given) {
        // With no arguments the list stays empty, which stands for a build that has no migrations.
        std::vector<MigrationStage> stages;
        (stages.push_back(std::move(given)), ...);
        return ModelContainer::open(options(), {}, std::move(stages));
    }

    std::vector<std::vector<SqlValue>> schema_rows(ModelContainer& container) {
        // The borrow ends when this function returns; a borrow still held would make the next
        // driver() call panic.
        auto driver = container.driver();
        return rows_of(**driver, "SELECT table_name, fingerprint, version FROM _kuv_schema");
    }

    bool has_table(ModelContainer& container, const std::string& name) {
        auto driver = container.driver();
        return !rows_of(**driver, "SELECT 1 FROM sqlite_master WHERE name = ?", {SqlValue::text(name)}).empty();
    }

    // Plants a version as if earlier stages had reached it. Opening without stages creates the
    // _kuv_schema table but no "_db" row, so the plain INSERT adds the first one.
    void set_version(std::int64_t version) {
        auto container = open();
        ASSERT_TRUE(container);
        auto driver = (*container)->driver();
        ASSERT_TRUE((*driver)->execute("INSERT INTO _kuv_schema VALUES ('_db', '', ?)", {SqlValue::integer(version)}));
    }
};

TEST_F(ContainerVersions, NoStagesWritesNoVersionRow) {
    auto container = open();
    ASSERT_TRUE(container) << container.error().to_string();
    // The table is there, since the query works, but it holds no rows.
    EXPECT_TRUE(schema_rows(**container).empty());
    EXPECT_TRUE((*container)->has_file());
    EXPECT_TRUE((*container)->last_data_version().has_value());
}

TEST_F(ContainerVersions, NewerDatabaseIsRefusedUnlessThereAreNoStages) {
    set_version(7);
    // The build's version is the highest end of its stages, here 5, which is below the stored 7.
    auto refused = open(stage(0, 1), stage(4, 5));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              (PersistenceError{PersistenceErrorKind::Schema,
                                "database is at version 7, newer than this build's 5 — refusing to open (an old app "
                                "writing a new schema is how data rots)"}));
    // The refusal comes before any stage has touched the file.
    EXPECT_TRUE(ran.empty());
    // Without stages there is no build version to compare with, so the same file opens.
    EXPECT_TRUE(open());
}

TEST_F(ContainerVersions, StagesRunInOrderOnceEach) {
    {
        // Given in reverse, yet 0->1 runs first. The inner scope closes this container before the
        // file is opened again.
        auto container = open(stage(1, 2), stage(0, 1));
        ASSERT_TRUE(container) << container.error().to_string();
        EXPECT_EQ(ran, (std::vector<std::string>{"0->1", "1->2"}));
        // Two stages ran but there is one "_db" row: the second stage replaced the version instead
        // of adding a row.
        EXPECT_EQ(schema_rows(**container),
                  (std::vector<std::vector<SqlValue>>{{SqlValue::text("_db"), SqlValue::text(""), SqlValue::integer(2)}}));
    }
    ran.clear();
    // The stored version is now 2 and both stages end at or below it, so neither runs again.
    EXPECT_TRUE(open(stage(0, 1), stage(1, 2)));
    EXPECT_TRUE(ran.empty());
}

TEST_F(ContainerVersions, StageThatDoesNotStartAtTheVersionIsRefused) {
    set_version(1);
    // 0->1 is already behind version 1, and the next stage starts at 2, which leaves a gap from 1
    // to 2.
    auto refused = open(stage(0, 1), stage(2, 3));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              (PersistenceError{PersistenceErrorKind::Schema, "migration stage 2→3 does not start at the database's version 1"}));
    EXPECT_TRUE(ran.empty());
    // A stage that ends above the version without starting at it is refused too.
    auto straddling = open(stage(0, 2));
    ASSERT_FALSE(straddling);
    EXPECT_EQ(straddling.error().message, "migration stage 0→2 does not start at the database's version 1");
}

TEST_F(ContainerVersions, FailedStageRollsBackAndKeepsThePreviousVersion) {
    // Each stage commits by itself: 0->1 stays when 1->2 fails, and the failure undoes the table
    // of 1->2 along with its version.
    auto failed = open(stage(0, 1), stage(1, 2, true));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "stage failed");
    // Opened without stages, so that looking at the result does not run the failed stage again.
    auto container = open();
    ASSERT_TRUE(container);
    EXPECT_EQ(schema_rows(**container)[0][2], SqlValue::integer(1));
    EXPECT_TRUE(has_table(**container, "s0_1"));
    EXPECT_FALSE(has_table(**container, "s1_2"));
}

// A stage may take the version down (2→1 after 0→2); the build's version is
// then recorded after the stages, in a transaction of its own.
TEST_F(ContainerVersions, BuildVersionIsRecordedWhenTheLastStageEndsBelowIt) {
    // The file starts at version 0 and both stages end above that, so neither is skipped, and the
    // order given does not matter. The build's version is the highest end, 2, although the last
    // stage ends at 1.
    auto container = open(stage(2, 1), stage(0, 2));
    ASSERT_TRUE(container) << container.error().to_string();
    EXPECT_EQ(ran, (std::vector<std::string>{"0->2", "2->1"}));
    EXPECT_EQ(schema_rows(**container)[0][2], SqlValue::integer(2));
    const auto last_stage = std::ranges::find(statements, "CREATE TABLE s2_1 (x);");
    ASSERT_NE(last_stage, statements.end()) << ::testing::PrintToString(statements);
    // The slice below runs up to last_stage + 6, so the stage's statement and five more must be
    // there.
    ASSERT_GE(statements.end() - last_stage, 6);
    const std::vector<std::string> after(last_stage + 1, last_stage + 6);
    EXPECT_EQ(after[0].substr(0, 6), "INSERT") << "the stage's own version, 1";
    EXPECT_EQ(after[1], "COMMIT");
    EXPECT_EQ(after[2], "BEGIN");
    EXPECT_EQ(after[3].substr(0, 6), "INSERT") << "the build's version, 2";
    EXPECT_EQ(after[4], "COMMIT");
}

TEST_F(ContainerVersions, StagesTheDatabaseAlreadyHasAreSkipped) {
    set_version(3);
    // Against version 3, 0->1 and 2->3 are done. 0->5 ends above 3 but starts below it, so it can
    // be neither skipped nor run.
    auto straddling = open(stage(0, 1), stage(2, 3), stage(0, 5));
    ASSERT_FALSE(straddling) << "0->5 straddles version 3";
    // 1->3 ends exactly at the stored version, which counts as done; nothing is left to run and
    // the open succeeds.
    auto skipping = open(stage(0, 1), stage(1, 3));
    ASSERT_TRUE(skipping);
    EXPECT_TRUE(ran.empty());
}

TEST_F(ContainerVersions, TextVersionReadsAsZero) {
    {
        auto container = open();
        auto driver = (*container)->driver();
        // SQLite accepts text in the version column. It is read as version 0, so the stage from 0
        // runs.
        ASSERT_TRUE((*driver)->execute("INSERT INTO _kuv_schema VALUES ('_db', '', 'x')", {}));
    }
    EXPECT_TRUE(open(stage(0, 1)));
    EXPECT_EQ(ran, (std::vector<std::string>{"0->1"}));
}

// A connection whose "PRAGMA data_version" answers no row (here an
// authoriser drops the pragma) gives no data version, not 0.
TEST_F(ContainerVersions, NoDataVersionRowGivesNoValue) {
    ContainerOptions quiet = options();
    quiet.on_open = std::make_shared<std::function<void(sqlite3*)>>([](sqlite3* db) {
        sqlite3_set_authorizer(
            db,
            [](void*, int action, const char* name, const char*, const char*, const char*) {
                return action == SQLITE_PRAGMA && name && std::string_view(name) == "data_version" ? SQLITE_IGNORE
                                                                                                   : SQLITE_OK;
            },
            nullptr);
    });
    auto container = ModelContainer::open(std::move(quiet), {}, {});
    ASSERT_TRUE(container) << container.error().to_string();
    // A missing data version does not fail the open, and the container still counts as having a
    // file.
    EXPECT_TRUE((*container)->has_file());
    EXPECT_EQ((*container)->last_data_version(), std::nullopt);
}

TEST(ContainerOpen, InMemoryReadsNoDataVersionAndHooksRunInOrder) {
    std::vector<std::string> calls;
    ModelDeclarations declarations;
    declarations.first_hooks.emplace_back([&](ModelContainer&) -> PersistResult<void> { calls.push_back("first"); return {}; });
    declarations.second_hooks.emplace_back([&](ModelContainer&) -> PersistResult<void> { calls.push_back("second"); return {}; });
    auto container = ModelContainer::open(in_memory_options(), std::move(declarations), {});
    ASSERT_TRUE(container);
    EXPECT_FALSE((*container)->has_file());
    EXPECT_FALSE((*container)->last_data_version());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    ModelDeclarations failing;
    // An error from a hook fails the whole open and reaches the caller with its kind unchanged.
    failing.first_hooks.emplace_back([](ModelContainer&) -> PersistResult<void> { return fail(PersistenceErrorKind::Deny, "no"); });
    auto refused = ModelContainer::open(in_memory_options(), std::move(failing), {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, PersistenceErrorKind::Deny);
}

TEST(ContainerOpen, DriverBorrowIsExclusive) {
    auto container = ModelContainer::open(in_memory_options(), {}, {});
    ASSERT_TRUE(container);
    // The named result keeps the borrow alive, so the second call meets a driver that is already
    // lent.
    auto held = (*container)->driver();
    EXPECT_THROW((void)(*container)->driver(), kuv::Panic);
}

TEST(ContainerRegistry, DropsGoneContainersAndKeepsOrder) {
    auto first = ModelContainer::open(in_memory_options(), {}, {});
    auto gone = ModelContainer::open(in_memory_options(), {}, {});
    ASSERT_TRUE(first && gone);
    // This resets the shared_ptr inside the result, the one owner the test holds, so the registry
    // must not keep the container alive by itself.
    gone->reset();
    auto third = ModelContainer::open(in_memory_options(), {}, {});
    auto live = registered_containers();
    // Looks at the end of the list, not its exact size, so containers registered earlier do not
    // upset the test. `first` followed directly by `third` shows that the one between them is
    // gone.
    ASSERT_GE(live.size(), 2u);
    EXPECT_EQ(live[live.size() - 2], *first);
    EXPECT_EQ(live.back(), *third);
}

class ContainerChanges : public ::testing::Test {
protected:
    // Declared before the container, so it is destroyed after the container that was opened with
    // its registration.
    MemoryModel tasks = task_model("tasks");
    const model::KeyHandle declared = model_type("tasks");
    // Never passed to the declarations, so the container should ignore its changes.
    const model::KeyHandle undeclared = model_type("notes");
    std::shared_ptr<ModelContainer> container;

    void SetUp() override {
        ModelDeclarations declarations;
        declarations.models = {tasks.registration()};
        auto opened = ModelContainer::open(in_memory_options(), std::move(declarations), {});
        ASSERT_TRUE(opened);
        container = *opened;
    }
};

TEST_F(ContainerChanges, FeedChangesBecomePendingEdits) {
    // The repeated "title" update must not list the field twice.
    model::emit({declared, 1, 0}, "title", model::ChangeKind::Update);
    model::emit({declared, 1, 0}, "title", model::ChangeKind::Update);
    model::emit({declared, 1, 0}, "note", model::ChangeKind::Update);
    model::emit({declared, 2}, "", model::ChangeKind::Insert);
    model::emit({declared, 3}, "", model::ChangeKind::Delete);
    model::emit({undeclared, 4}, "", model::ChangeKind::Insert);
    // Three updates of record 1 merge into one edit with two fields, in the order they were first
    // changed.
    EXPECT_EQ(container->pending_edit(declared, 1), (RecordEdit{RecordEdit::Kind::Fields, {"title", "note"}}));
    EXPECT_EQ(container->pending_edit(declared, 3), RecordEdit::removed());
    EXPECT_FALSE(container->pending_edit(undeclared, 4));
    auto of_type = container->pending_edits_of_type(declared);
    // Records 1, 2 and 3 of the declared type; the removed one is listed too.
    ASSERT_EQ(of_type.size(), 3u);
    EXPECT_EQ(of_type[1], (std::pair<model::KeyHandle, RecordEdit>{2, RecordEdit::stored()}));
    // A copy: changing it leaves the pending edit as it was.
    of_type[0].second.fields.push_back("done");
    EXPECT_EQ(container->pending_edit(declared, 1)->fields.size(), 2u);
}

TEST_F(ContainerChanges, DatabaseOriginIsNotRecorded) {
    model::ModelChange change{{declared, 1}, "", nullptr, nullptr, "database", model::ChangeKind::Insert};
    // Calls the handler directly, so that the test can choose the origin of the change.
    ModelContainer::on_model_change(container, change);
    EXPECT_FALSE(container->has_pending_edits());
    // The same change without an origin is recorded, so it was the "database" origin that kept it
    // out.
    change.origin.reset();
    ModelContainer::on_model_change(container, change);
    EXPECT_TRUE(container->has_pending_edits());
}

TEST_F(ContainerChanges, TurnHookSavesOnlyWithAutosaveAndPendingEdits) {
    model::emit({declared, 1}, "", model::ChangeKind::Insert);
    container->set_autosave(false);
    // Draining the effects runs the turn hook. With autosave off, the edit has to survive it.
    drain_effects();
    EXPECT_TRUE(container->has_pending_edits());
    container->set_autosave(true);
    // No new change is needed: the edit left from before is saved once autosave is on.
    drain_effects();
    EXPECT_FALSE(container->has_pending_edits());
    std::weak_ptr<ModelContainer> weak = container;
    container.reset();
    ModelContainer::save_at_turn(weak); // gone: nothing happens
    // A change emitted after the container is gone must not reach it, neither through the feed nor
    // at the turn.
    model::emit({declared, 1}, "", model::ChangeKind::Insert);
    drain_effects();
}

TEST_F(ContainerChanges, ErrorSignalLivesAsLongAsTheContainer) {
    // The handle is taken before the container goes, to see what it answers afterwards: try_with
    // reports false instead of calling the function.
    auto error = container->error_signal();
    EXPECT_EQ(error.get_untracked(), std::nullopt);
    container.reset();
    EXPECT_FALSE(error.try_with([](const auto&) {})) << "disposed with the container's owner";
}

TEST_F(ContainerChanges, SaveWithNothingPendingRunsNoSql) {
    std::vector<std::string> statements;
    ContainerOptions options = in_memory_options();
    options.observer = std::make_shared<std::function<void(std::string_view)>>(
        [&](std::string_view text) { statements.emplace_back(text); });
    auto observed = ModelContainer::open(std::move(options), {}, {});
    ASSERT_TRUE(observed);
    // Opening runs statements of its own, so the list is emptied to leave just those of save().
    statements.clear();
    EXPECT_TRUE((*observed)->save());
    EXPECT_TRUE(statements.empty());
}

} // namespace
} // namespace kuv::persistence
