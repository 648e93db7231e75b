// The model layer against a real database file: commits of pending edits,
// live queries over full text, spatial and relation tests, and refreshes
// after another connection wrote underneath.
#include "test_driver.hpp"
#include "test_model.hpp"

#include <kuv/persistence/live_query.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace kuv::persistence {
namespace {

using namespace fixtures;
using namespace pred;
using model::ChangeKind;
using Keys = std::vector<model::KeyHandle>;

// The tables "ghost" and "archived" are absent on purpose, for tests of failing reads and detached
// schemas. The full text and spatial index tables have no triggers, so a test that queries them
// fills them itself.
constexpr std::string_view schema = R"(
CREATE TABLE IF NOT EXISTS "list" ("id" INTEGER PRIMARY KEY, "title" TEXT, "done" INTEGER, "note" TEXT);
CREATE TABLE IF NOT EXISTS "task" ("id" INTEGER PRIMARY KEY, "title" TEXT NOT NULL, "done" INTEGER, "note" TEXT,
                                   "list_id" INTEGER);
CREATE TABLE IF NOT EXISTS "tag" ("id" INTEGER PRIMARY KEY, "name" TEXT);
CREATE TABLE IF NOT EXISTS "task_tag" ("task_id" INTEGER, "tag_id" INTEGER, "position" REAL);
CREATE TABLE IF NOT EXISTS "note" ("id" INTEGER PRIMARY KEY, "title" TEXT, "done" INTEGER, "note" TEXT);
CREATE VIRTUAL TABLE IF NOT EXISTS "note_fts" USING fts5(body);
CREATE TABLE IF NOT EXISTS "place" ("id" INTEGER PRIMARY KEY, "lat" REAL, "lon" REAL);
CREATE VIRTUAL TABLE IF NOT EXISTS "place_geo" USING rtree("id", min_lat, max_lat, min_lon, max_lon);
)";

// Fixture around one container on a database file in its own directory. The task model keeps its
// records in memory, and tests change them through put and set_done, which also announce the edit.
// Calls to sql go straight to the database and leave the records alone. The observer collects
// statement texts, so tests can tell what a save really ran.
class ModelLayer : public ::testing::Test {
protected:
    kuv::testing::TempDir dir;
    MemoryModel task = task_model("task");
    MemoryModel ghost = task_model("ghost"); // no table
    std::vector<std::string> statements;
    std::shared_ptr<ModelContainer> container;

    ContainerOptions options(bool with_fold = true) {
        ContainerOptions o;
        o.path = dir.path() / "model.sqlite";
        o.observer = std::make_shared<std::function<void(std::string_view)>>(
            [this](std::string_view text) { statements.emplace_back(text); });
        if (!with_fold) {
            o.on_open = std::make_shared<std::function<void(sqlite3*)>>([](sqlite3* db) {
                // Registering a function with null callbacks removes it in SQLite. Name, argument
                // count and encoding have to match the existing registration, or that one would
                // stay in place.
                sqlite3_create_function_v2(db, "kuv_fold", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
            });
        }
        return o;
    }

    void open(bool with_fold = true) {
        ModelDeclarations declarations;
        ModelRegistration note = table_like("note");
        note.full_text = true;
        ModelRegistration place = table_like("place");
        // The borrowed task shape does not fit this table, so its columns are replaced; the
        // spatial declaration then names two of them.
        place.columns = place.fields = {"id", "lat", "lon"};
        place.spatial = SpatialDeclaration{"lat", "lon"};
        ModelRegistration archived = table_like("archived");
        // Nothing attaches this schema at opening, so the container has to cope with a registered
        // model whose table cannot be reached.
        archived.schema = "archive";
        declarations.models = {task.registration(), ghost.registration(), table_like("list"), table_like("tag"), note, place,
                               archived};
        declarations.relations.one_to_many.push_back({"list", "items", "id", "task", "id", "list", "list_id"});
        declarations.relations.many_to_many.push_back(
            {"task_tag", "task", "tags", "id", "tag", "id", "task_id", "tag_id", std::nullopt});
        declarations.first_hooks.emplace_back([](ModelContainer& c) { return (*c.driver())->execute_batch(schema); });
        auto opened = ModelContainer::open(options(with_fold), std::move(declarations), {});
        ASSERT_TRUE(opened) << opened.error().to_string();
        container = *opened;
        // Drops the statements of opening and schema setup, so that later counts cover the test's
        // own work.
        statements.clear();
    }

    // Gives a model the shape of a task under another name, without a record store behind it. The
    // key clause binds the handle as a parameter: for key 2 it is "id" = ? with the integer 2. The
    // quoted name is captured by value because the lambda outlives this call.
    static ModelRegistration table_like(std::string name) {
        ModelRegistration r = task_model(name).shape;
        const std::string key = quote_ident("id");
        r.key_clause = [key](model::KeyHandle handle) { return SqlCondition{key + " = ?", {key_to_sql(handle)}}; };
        return r;
    }

    // Stores the record before announcing it, so whoever reacts to the insert finds it. The change
    // carries no values: a save takes them from the record as it stands then.
    void put(std::int64_t id, std::string title, std::int64_t done = 0) {
        task.records[static_cast<model::KeyHandle>(id)] = task_row(id, std::move(title), done);
        model::emit({task.type(), static_cast<model::KeyHandle>(id)}, "", ChangeKind::Insert);
    }
    // The record must exist, since at() throws otherwise. Path numbers are one above the record
    // index: "done" is at index 2 and is announced as 3.
    void set_done(std::int64_t id, std::int64_t done) {
        task.records.at(static_cast<model::KeyHandle>(id))[2] = SqlValue::integer(done);
        model::emit({task.type(), static_cast<model::KeyHandle>(id), 3}, "done", ChangeKind::Update);
    }
    // Runs on the container's own connection but announces no model change, so it leaves no
    // pending edit. A failed assertion here ends the helper, not the calling test.
    void sql(std::string_view text, const SqlParams& params = {}) {
        auto driver = container->driver();
        ASSERT_TRUE((*driver)->execute(text, params));
    }
    std::vector<std::vector<SqlValue>> rows(std::string_view text) {
        auto driver = container->driver();
        return rows_of(**driver, text);
    }
};

TEST_F(ModelLayer, SaveWritesPendingEditsInOneTransaction) {
    open();
    put(1, "milk");
    put(2, "bread");
    set_done(1, 1);
    ASSERT_TRUE(container->save());
    EXPECT_FALSE(container->has_pending_edits());
    // A single statement stands between BEGIN and COMMIT. It writes both rows, and the later edit
    // of row 1 needs no update of its own because the insert already carries the current value.
    ASSERT_EQ(statements.size(), 3u) << ::testing::PrintToString(statements);
    EXPECT_EQ(statements.front(), "BEGIN");
    EXPECT_EQ(statements.back(), "COMMIT");
    EXPECT_EQ(rows(R"(SELECT "id", "title", "done" FROM "task" ORDER BY "id")"),
              (std::vector<std::vector<SqlValue>>{{SqlValue::integer(1), SqlValue::text("milk"), SqlValue::integer(1)},
                                                  {SqlValue::integer(2), SqlValue::text("bread"), SqlValue::integer(0)}}));

    model::emit({task.type(), 2}, "", ChangeKind::Delete);
    // The record is gone before the save, so the delete has to manage with the key alone.
    task.records.erase(2);
    statements.clear();
    ASSERT_TRUE(container->save());
    EXPECT_EQ(rows(R"(SELECT "id" FROM "task")").size(), 1u);
    statements.clear();
    ASSERT_TRUE(container->save());
    EXPECT_TRUE(statements.empty()) << "nothing pending: no SQL, not even BEGIN";
}

TEST_F(ModelLayer, FailedCommitLeavesNothingAndKeepsItsEdits) {
    open();
    put(1, "fine");
    put(2, "broken");
    // Row 2 was announced with a good title, yet the null reaches the database, because the save
    // reads the record and not a copy from the time of the edit.
    task.records[2][1] = SqlValue::null(); // NOT NULL refuses it
    auto saved = container->save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, PersistenceErrorKind::Driver);
    EXPECT_EQ(statements.back(), "ROLLBACK");
    EXPECT_TRUE(rows(R"(SELECT "id" FROM "task")").empty());
    // Row 1 was fine by itself, but the rollback took it out as well. Its edit therefore goes back
    // to pending, still as a whole stored row, and the next save writes both.
    EXPECT_EQ(container->pending_edit(task.type(), 1), RecordEdit::stored());

    task.records[2][1] = SqlValue::text("mended");
    ASSERT_TRUE(container->save());
    EXPECT_EQ(rows(R"(SELECT "id" FROM "task")").size(), 2u);
}

TEST_F(ModelLayer, LiveQueriesFollowCommits) {
    open();
    auto open_tasks = LiveQuery::of_model(*container, "task",
                                          Query{std::nullopt, eq("done", SqlValue::integer(0)), {{"title", true, false}}});
    // The last argument asks for a count in place of keys. The limit of 2 applies to counts as
    // well.
    auto counted = LiveQuery::of_model(*container, "task", Query{2, always(), {}}, true);
    EXPECT_TRUE(open_tasks->keys().empty());
    put(1, "b");
    put(2, "a");
    put(3, "c");
    EXPECT_TRUE(open_tasks->dirty());
    ASSERT_TRUE(container->save());
    // Ascending by title: "a" is row 2, "b" is row 1 and "c" is row 3.
    EXPECT_EQ(open_tasks->keys(), (Keys{2, 1, 3}));
    // One commit moves the version once, however many rows it brought; the empty result at
    // creation did not count.
    EXPECT_EQ(open_tasks->version().get_untracked(), 1u);
    EXPECT_EQ(counted->count(), 2u) << "limited";
    auto taken = open_tasks->take_pending();
    EXPECT_EQ(taken.kind, LiveQuery::PendingKind::Changes);
    EXPECT_EQ(taken.changes.size(), 3u);

    // A column the query does not read marks nothing.
    task.records[1][3] = SqlValue::text("n");
    model::emit({task.type(), 1, 4}, "note", ChangeKind::Update);
    EXPECT_FALSE(open_tasks->dirty());
    set_done(1, 1);
    EXPECT_TRUE(open_tasks->dirty());
    ASSERT_TRUE(container->save());
    EXPECT_EQ(open_tasks->keys(), (Keys{2, 3}));
    // The earlier take_pending emptied the list, so just this commit's change is left: key 1
    // leaves index 1 of {2, 1, 3}.
    EXPECT_EQ(open_tasks->take_pending().changes, (std::vector<KeyChange>{{KeyChange::Kind::Remove, 1, 0, 1}}));
    ASSERT_TRUE(container->save());
    EXPECT_EQ(open_tasks->version().get_untracked(), 2u) << "an unchanged result wakes nobody";
}

TEST_F(ModelLayer, ModelsOfADetachedSchemaAnswerNothingWithoutSql) {
    open();
    // Builds a new query on each call, so that each count reflects what the container knows of the
    // schema at that moment.
    const auto count_archived = [&] { return LiveQuery::of_model(*container, "archived", Query{}, true); };
    auto detached = count_archived();
    EXPECT_EQ(detached->count(), 0u);
    EXPECT_FALSE(detached->error().get_untracked()) << "no SQL ran against the missing schema";

    kuv::testing::TempDir other;
    const auto path = (other.path() / "archive.sqlite").string();
    sql("ATTACH DATABASE ? AS \"archive\"", {SqlValue::text(path)});
    sql(R"(CREATE TABLE "archive"."archived" ("id" INTEGER PRIMARY KEY, "title" TEXT, "done" INTEGER, "note" TEXT))");
    sql(R"(INSERT INTO "archive"."archived" ("id", "title") VALUES (1, 'a'), (2, 'b'))");
    EXPECT_EQ(count_archived()->count(), 0u) << "attached but not noted";
    // Attaching through plain SQL goes unnoticed by the container. Models of the schema get
    // answers from the database only after this call.
    container->note_schema_attached("archive");
    EXPECT_EQ(count_archived()->count(), 2u);
    EXPECT_EQ(LiveQuery::of_model(*container, "archived", Query{})->keys(), (Keys{1, 2}));
    // SQLite still has the database attached here. The empty answers that follow come from the
    // container's own note, not from a failing statement.
    container->note_schema_detached("archive");
    EXPECT_EQ(count_archived()->count(), 0u);
    EXPECT_TRUE(LiveQuery::of_model(*container, "archived", Query{})->keys().empty());
}

TEST_F(ModelLayer, RawLiveQueryFollowsStatementsOnItsTables) {
    open();
    sql(R"(INSERT INTO "tag" VALUES (1, 'x'))");
    // Raw SQL comes with the list of tables it depends on, here the last argument. A commit that
    // writes one of them runs the query again, which is how row 1 turns up in a result that
    // started out empty.
    auto raw = LiveQuery::raw(*container, R"(SELECT "id" FROM "task" WHERE "done" = 1)", {}, {"task"});
    auto tags = LiveQuery::raw(*container, R"(SELECT "id" FROM "tag")", {}, {"tag"}, true);
    EXPECT_EQ(tags->count(), 1u);
    put(1, "a", 1);
    ASSERT_TRUE(container->save());
    EXPECT_EQ(raw->keys(), Keys{1});
}

// A refresh that fails keeps the keys the query had and says why; the
// commit that caused it still lands.
TEST_F(ModelLayer, ALiveQueryWhoseRefreshFailsKeepsItsKeysAndSaysWhy) {
    open();
    put(1, "a", 1);
    put(2, "b", 1);
    ASSERT_TRUE(container->save());
    // The column unquoted: a quoted name that no longer resolves would read as text.
    auto failing = LiveQuery::raw(*container, R"(SELECT "id" FROM "task" WHERE done = 1)", {}, {"task"});
    ASSERT_EQ(failing->keys(), (Keys{1, 2}));
    ASSERT_FALSE(failing->error().get_untracked());

    // Breaks the query's SQL after its first good run. The delete below still works, as it finds
    // its row by id, and it touches "task", so the commit makes the query run again.
    sql(R"(ALTER TABLE "task" RENAME COLUMN "done" TO "finished")");
    model::emit({task.type(), 2}, "", ChangeKind::Delete);
    task.records.erase(2);
    ASSERT_TRUE(container->save()) << "the delete names no renamed column";
    EXPECT_EQ(rows(R"(SELECT "id" FROM "task")").size(), 1u);
    EXPECT_EQ(failing->keys(), (Keys{1, 2})) << "the keys from before the failed refresh";
    const auto error = failing->error().get_untracked();
    ASSERT_TRUE(error);
    // The text from SQLite is passed on, so the message names the column that could not be
    // resolved.
    EXPECT_NE(error->message.find("no such column: done"), std::string::npos) << error->to_string();
}

TEST_F(ModelLayer, FullTextAndSpatialQueries) {
    open();
    sql(R"(INSERT INTO "note" ("id", "title") VALUES (1, 'a'), (2, 'b'), (3, 'c'))");
    sql(R"(INSERT INTO "note_fts" (rowid, body) VALUES (1, 'milk bread'), (2, 'milk milk milk'), (3, 'eggs'))");
    // This sort goes by match quality instead of a column. Note 2 has "milk" three times and note
    // 1 once, so 2 comes first.
    Query ranked{std::nullopt, matches("milk"), {{"", true, true}}};
    EXPECT_EQ(LiveQuery::of_model(*container, "note", ranked)->keys(), (Keys{2, 1}));
    EXPECT_EQ(LiveQuery::of_model(*container, "note", Query{std::nullopt, negate(matches("milk")), {}})->keys(), Keys{3});

    sql(R"(INSERT INTO "place" VALUES (1, 48.1, 11.5), (2, 52.5, 13.4), (3, 48.2, 16.4))");
    // A point goes into the R-tree as a box whose lower and upper bounds are equal. The tree holds
    // 32-bit floats and may widen the box a little, so the search limits below keep well away from
    // the points.
    sql(R"(INSERT INTO "place_geo" VALUES (1, 48.1, 48.1, 11.5, 11.5), (2, 52.5, 52.5, 13.4, 13.4), (3, 48.2, 48.2, 16.4, 16.4))");
    // The box spans latitude 47 to 49 and longitude 10 to 17. Places 1 and 3 lie inside; place 2
    // fails on its latitude of 52.5.
    auto south = LiveQuery::of_model(*container, "place", Query{std::nullopt, within_box("lat", "lon", 47, 49, 10, 17), {}});
    EXPECT_EQ(south->keys(), (Keys{1, 3}));
    EXPECT_FALSE(south->error().get_untracked());
}

TEST_F(ModelLayer, RelationTestsRunInSql) {
    open();
    sql(R"(INSERT INTO "list" ("id", "title") VALUES (1, 'home'), (2, 'work'), (3, 'empty'))");
    sql(R"(INSERT INTO "task" ("id", "title", "done", "list_id") VALUES (1, 'a', 1, 1), (2, 'b', 0, 1), (3, 'c', 1, 2))");
    sql(R"(INSERT INTO "tag" VALUES (1, 'urgent'), (2, 'later'))");
    sql(R"(INSERT INTO "task_tag" VALUES (1, 1, 0), (3, 2, 0))");
    auto lists = [&](RelationQuantifier quantifier, Predicate inner, std::uint64_t at_least = 0) {
        return LiveQuery::of_model(*container, "list",
                                   Query{std::nullopt, related(quantifier, "list", "items", "task", std::move(inner), at_least), {}})
            ->keys();
    };
    const Predicate done = eq("done", SqlValue::integer(1));
    EXPECT_EQ(lists(RelationQuantifier::Any, done), (Keys{1, 2}));
    // List 2 has one task and it is done. List 3 has none, so nothing contradicts the test and it
    // counts as a match too. List 1 drops out because of task 2.
    EXPECT_EQ(lists(RelationQuantifier::All, done), (Keys{2, 3}));
    EXPECT_EQ(lists(RelationQuantifier::NoneMatch, done), Keys{3});
    EXPECT_EQ(lists(RelationQuantifier::Empty, always()), Keys{3});
    // The threshold counts related rows that pass the inner test; with always() that is both tasks
    // of list 1 against one of list 2.
    EXPECT_EQ(lists(RelationQuantifier::AtLeast, always(), 2), Keys{1});

    // Here the test crosses the link table: task 1 is linked to tag 1, "urgent", and task 3 to tag
    // 2.
    auto urgent = LiveQuery::of_model(
        *container, "task",
        Query{std::nullopt, related(RelationQuantifier::Any, "task", "tags", "tag", eq("name", SqlValue::text("urgent"))), {}});
    EXPECT_EQ(urgent->keys(), Keys{1});
    auto unwired = LiveQuery::of_model(*container, "task",
                                       Query{std::nullopt, related(RelationQuantifier::Any, "task", "owner", "list"), {}});
    // An unknown relation does not throw. The error shows on the query and on the container's
    // signal, where the kind is put in front of the message.
    ASSERT_TRUE(unwired->error().get_untracked());
    EXPECT_EQ(container->error_signal().get_untracked(), "Unsupported: `task.owner` is not a wired relation of this container");
}

TEST_F(ModelLayer, FoldedTestsFallBackToMemoryWithoutKuvFold) {
    open(false);
    sql(R"(INSERT INTO "task" ("id", "title", "done") VALUES (1, 'Straße', 0), (2, 'STRASSE', 0), (3, 'straßenbahn', 1))");
    // The limit has to come after the tests. Taken before them, it would keep "straßenbahn", the
    // last title in byte order, which is done, and the result would be empty.
    const Query query{1, all_of(text(TextTest::StartsWithFolded, "title", "STRA"), eq("done", SqlValue::integer(0))),
                      {{"title", false, false}}};
    auto live = LiveQuery::of_model(*container, "task", query);
    EXPECT_FALSE(live->error().get_untracked());
    EXPECT_EQ(live->keys(), Keys{1}) << "both open tasks match; the limit keeps the first by title descending";
    auto counted = LiveQuery::of_model(*container, "task", Query{std::nullopt, query.predicate, {}}, true);
    EXPECT_EQ(counted->count(), 2u);
}

TEST_F(ModelLayer, RefreshReadsWhatAnotherConnectionWrote) {
    open();
    put(1, "mine");
    ASSERT_TRUE(container->save());
    auto done = LiveQuery::of_model(*container, "task", Query{std::nullopt, eq("done", SqlValue::integer(1)), {}});
    EXPECT_TRUE(done->keys().empty());
    const auto version_before = container->last_data_version();

    auto other = open_or_fail(options());
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->execute(R"(UPDATE "task" SET "title" = 'theirs', "done" = 1 WHERE "id" = 1)", {}));

    // The value is the one the record already holds, but the announcement alone makes it a pending
    // edit, and that is enough for the refresh to be refused.
    set_done(1, 0);
    auto denied = container->refresh(std::vector<std::string>{"task"});
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error(), (PersistenceError{PersistenceErrorKind::Deny,
                                                "refresh committed state before making further model edits"}));
    EXPECT_TRUE(container->has_pending_edits());
    container->set_autosave(false);
    // Drop the local edit by writing the other side's value back into the store.
    task.records[1] = task_row(1, "theirs", 1);
    ASSERT_TRUE(other->execute(R"(UPDATE "task" SET "title" = 'theirs', "done" = 1 WHERE "id" = 1)", {}));
    ASSERT_TRUE(container->save());
    // The save has settled the pending edit and left store and file equal. This write makes them
    // differ again, so the refresh has something to bring in.
    ASSERT_TRUE(other->execute(R"(UPDATE "task" SET "title" = 'again', "done" = 1 WHERE "id" = 1)", {}));

    ASSERT_TRUE(container->refresh(std::vector<std::string>{"task"}));
    EXPECT_EQ(task.records.at(1), task_row(1, "again", 1));
    EXPECT_EQ(done->keys(), Keys{1});
    EXPECT_NE(container->last_data_version(), version_before);
}

TEST_F(ModelLayer, AQueuedTableIsReadBackOnceByTheNextCommitThatWrites) {
    open();
    put(1, "a");
    ASSERT_TRUE(container->save());
    task.applied.clear();
    // Queuing a table twice counts once, and the request outlasts the empty save until a commit
    // that writes.
    container->queue_reload("task");
    container->queue_reload("task");
    ASSERT_TRUE(container->save());
    EXPECT_TRUE(task.applied.empty()) << "a save with nothing pending reads nothing back";
    set_done(1, 1);
    ASSERT_TRUE(container->save());
    ASSERT_EQ(task.applied.size(), 1u) << "a queued table is read back once by the next commit";
    EXPECT_EQ(task.applied[0].size(), 1u);
}

// A read-back that fails is reported as "{kind}: {message}" without failing
// the commit, which landed; the next commit whose read-back succeeds clears it.
TEST_F(ModelLayer, AFailedReadBackIsReportedUntilTheNextGoodCommit) {
    open();
    // Gives the read-back a loaded record to look for in a table that does not exist.
    ghost.records[1] = task_row(1, "no table holds me");
    put(1, "a");
    container->queue_reload("ghost");
    ASSERT_TRUE(container->save()) << "the edit itself was written";
    EXPECT_EQ(rows(R"(SELECT "title" FROM "task")")[0][0], SqlValue::text("a"));
    const auto reported = container->error_signal().get_untracked();
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->starts_with("Driver: ") && reported->find("no such table: ghost") != std::string::npos)
        << *reported;

    set_done(1, 1);
    // Queues a table that does exist, so this commit has a read-back that can succeed and clear
    // the error.
    container->queue_reload("task");
    ASSERT_TRUE(container->save());
    EXPECT_EQ(container->error_signal().get_untracked(), std::nullopt);
}

// A read-back that queues its table again is read back at most sixteen
// times by one commit.
TEST_F(ModelLayer, ReadBackStopsAfterSixteenPasses) {
    open();
    put(1, "a");
    ASSERT_TRUE(container->save());
    task.applied.clear();
    // Queues the table again from inside its own read-back, which would go on without end if a
    // commit did not limit its passes. The hook is set after the first save, so the count covers
    // one commit.
    task.after_apply = [this] { container->queue_reload("task"); };
    set_done(1, 1);
    container->queue_reload("task");
    ASSERT_TRUE(container->save());
    EXPECT_EQ(task.applied.size(), 16u);
    task.after_apply = nullptr;
}

TEST_F(ModelLayer, FailedRequestedRefreshLeavesTheContainerStale) {
    open();
    ghost.records[1] = task_row(1, "no table holds me");
    put(1, "a");
    // A request that names no table reaches the ghost model too, whose missing table makes the
    // refresh fail.
    container->request_refresh(RefreshRequest{});
    auto refused = container->save();
    ASSERT_FALSE(refused);
    // This kind says that the edits are in the database and only the refresh after them failed, so
    // they need not be made again. The message holds the inner error with its own kind, and the
    // signal puts this kind in front of that.
    EXPECT_EQ(refused.error().kind, PersistenceErrorKind::CommittedRefreshFailed);
    EXPECT_TRUE(refused.error().message.starts_with("Driver: no such table: ghost")) << refused.error().message;
    EXPECT_EQ(rows(R"(SELECT "title" FROM "task")")[0][0], SqlValue::text("a")) << "the commit landed";
    EXPECT_TRUE(container->stale());
    EXPECT_TRUE(container->error_signal().get_untracked()->starts_with("CommittedRefreshFailed: Driver: "));

    // The edit is written first; the refresh after it fails again, so the
    // container stays stale, but nothing waits for it.
    set_done(1, 1);
    auto written = container->save();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, PersistenceErrorKind::CommittedRefreshFailed);
    EXPECT_EQ(rows(R"(SELECT "done" FROM "task")")[0][0], SqlValue::integer(1)) << "a stale container still writes";
    EXPECT_FALSE(container->has_pending_edits());
    EXPECT_TRUE(container->stale());
}

TEST_F(ModelLayer, StaleContainerWritesItsEditsThenReadsWhatChangedUnderneath) {
    open();
    ghost.records[1] = task_row(1, "no table holds me");
    put(1, "a");
    put(2, "b");
    container->request_refresh(RefreshRequest{});
    ASSERT_FALSE(container->save());
    ASSERT_TRUE(container->stale());
    ghost.records.clear(); // the next refresh can succeed

    auto other = open_or_fail(options());
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->execute(R"(UPDATE "task" SET "title" = 'theirs' WHERE "id" = 1)", {}));
    ASSERT_TRUE(other->execute(R"(UPDATE "task" SET "title" = 'also theirs', "done" = 1 WHERE "id" = 2)", {}));
    // Marks one column of row 1. The update writes just that column, so the title set by the other
    // connection survives although our record still says "a".
    set_done(1, 1);
    // The write has to come before the read. Reading first would replace our done = 1 with the 0
    // still in the file and lose the edit.
    ASSERT_TRUE(container->save());

    EXPECT_EQ(rows(R"(SELECT "id", "title", "done" FROM "task" ORDER BY "id")"),
              (std::vector<std::vector<SqlValue>>{
                  {SqlValue::integer(1), SqlValue::text("theirs"), SqlValue::integer(1)},
                  {SqlValue::integer(2), SqlValue::text("also theirs"), SqlValue::integer(1)}}))
        << "our edit and the changes underneath both stand";
    EXPECT_EQ(task.records.at(1), task_row(1, "theirs", 1)) << "committed state was read back after the write";
    EXPECT_EQ(task.records.at(2), task_row(2, "also theirs", 1));
    EXPECT_FALSE(container->stale());
    EXPECT_FALSE(container->has_pending_edits());
    EXPECT_FALSE(container->error_signal().get_untracked());
}

TEST_F(ModelLayer, RowCacheIsTrimmedButPendingRecordsStay) {
    open();
    container->set_row_cache_limit(100);
    // Trimming starts above 100 + 64 = 164 records and then goes down to the limit itself: 164
    // stay as they are, while 165 shrink to 100. The slack leaves room for more records before the
    // next trim.
    for (std::int64_t id = 1; id <= 164; ++id) put(id, "t");
    ASSERT_TRUE(container->save());
    EXPECT_EQ(task.records.size(), 164u) << "not above the limit and its slack of 64";
    put(165, "t");
    ASSERT_TRUE(container->save());
    EXPECT_EQ(task.records.size(), 100u);
    // Trimming drops loaded copies only; the table still has all the rows.
    EXPECT_EQ(rows(R"(SELECT COUNT(*) FROM "task")")[0][0], SqlValue::integer(165));
}

TEST_F(ModelLayer, RelationSupportQueriesReportInsteadOfFailing) {
    open();
    sql(R"(INSERT INTO "task_tag" VALUES (1, 2, 3))");
    EXPECT_EQ(container->query_position(R"(SELECT "position" FROM "task_tag" WHERE "task_id" = ?)", {SqlValue::integer(1)}),
              3.0);
    EXPECT_EQ(container->query_keys_reporting(R"(SELECT "tag_id" FROM "task_tag")", {}), Keys{2});
    // query_position and query_keys_reporting turn a failed statement into an empty result and
    // post the error on the container's signal. query_keys, checked last, hands the failure to its
    // caller instead.
    EXPECT_FALSE(container->query_position("SELECT x FROM nowhere", {}));
    EXPECT_TRUE(container->error_signal().get_untracked()->starts_with("Driver: no such table: nowhere"))
        << *container->error_signal().get_untracked();
    EXPECT_TRUE(container->query_keys_reporting("SELECT x FROM nowhere", {}).empty());
    EXPECT_FALSE(container->query_keys("SELECT x FROM nowhere", {}));
}

} // namespace
} // namespace kuv::persistence
