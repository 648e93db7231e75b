// A one-to-many relation of lists and their tasks over a real database file.
#include "test_driver.hpp"
#include "test_model.hpp"

#include <kuv/base/fnv1a.hpp>
#include <kuv/persistence/one_to_many.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace kuv::persistence {
namespace {

using namespace fixtures;
using model::ChangeKind;
using Keys = std::vector<model::KeyHandle>;

// Fixture that puts a real database file behind the container while `list` and `task` hold the
// in-memory records. A test calls wire() first, then edits records and emits the matching change
// by hand. What the relation did is read back from three logs: `statements` for SQL text, `calls`
// for the wiring callbacks, and `announced` for parents whose list changed.
class OneToMany : public ::testing::Test {
protected:
    kuv::testing::TempDir dir;
    MemoryModel list = task_model("list");
    MemoryModel task = task_model("task"); // the note column holds the list's key
    std::shared_ptr<ModelContainer> container;
    std::shared_ptr<OneToManyRelation> relation;
    std::vector<std::string> statements;
    std::vector<std::string> calls;
    std::vector<model::KeyHandle> announced;
    std::uint64_t subscription = 0;

    void SetUp() override {
        task.shape.deferred.clear();
        ContainerOptions options;
        options.path = dir.path() / "relations.sqlite";
        options.observer = std::make_shared<std::function<void(std::string_view)>>(
            [this](std::string_view text) { statements.emplace_back(text); });
        ModelDeclarations declarations;
        declarations.models = {list.registration(), task.registration()};
        // The hook creates and fills both tables while the container opens. List 1 gets tasks 10
        // and 11, list 2 gets task 12, and list 3 stays empty. ON DELETE SET NULL lets the
        // database itself unlink written tasks, which the unlink test depends on.
        declarations.first_hooks.emplace_back([](ModelContainer& c) {
            return (*c.driver())->execute_batch(R"(
                CREATE TABLE "list" ("id" INTEGER PRIMARY KEY, "title" TEXT, "done" INTEGER, "note" TEXT);
                CREATE TABLE "task" ("id" INTEGER PRIMARY KEY, "title" TEXT, "done" INTEGER,
                                     "note" INTEGER REFERENCES "list"("id") ON DELETE SET NULL);
                INSERT INTO "list" ("id", "title") VALUES (1, 'home'), (2, 'work'), (3, 'empty');
                INSERT INTO "task" VALUES (10, 'a', 0, 1), (11, 'b', 0, 1), (12, 'c', 0, 2);)");
        });
        auto opened = ModelContainer::open(options, std::move(declarations), {});
        ASSERT_TRUE(opened) << opened.error().to_string();
        container = *opened;
        // Repeats the parents of the three written tasks in memory, because pending_parent answers
        // from `task.records` and not from SQL. The parent numbers have to match the INSERT above;
        // the titles may differ, as the relation does not use them here.
        for (auto [id, parent] : {std::pair{10, 1}, {11, 1}, {12, 2}}) {
            task.records[static_cast<model::KeyHandle>(id)] = task_row(id, "t", 0, SqlValue::integer(parent));
        }
        // A Linked change carries the path {parent type, parent key, hash of the relation name},
        // so path[1] is the list whose children changed. Other kinds are skipped, among them the
        // Insert, Update and Delete changes the tests emit themselves.
        subscription = model::subscribe([this](const model::ModelChange& change) {
            if (change.kind == ChangeKind::Linked) {
                EXPECT_EQ(change.path.at(2), Fnv1a::of("items"));
                announced.push_back(change.path[1]);
            }
        });
    }

    // The handler captures this fixture, so it has to be gone before the fixture is destroyed;
    // otherwise a change emitted by a later test would write into a dead vector.
    void TearDown() override { model::unsubscribe(subscription); }

    // Builds the relation with the delete rule under test and registers it with the container. Its
    // callbacks reach into the fixture's records and logs.
    void wire(DeleteRule rule) {
        OneToManyWiring wiring;
        wiring.table_sql = quote_ident("task");
        wiring.parent_table_name = "list";
        wiring.child_table_name = "task";
        wiring.name = "items";
        wiring.key_column = "id";
        wiring.foreign_key_property = "note";
        wiring.foreign_key_column = "note";
        wiring.parent_model = list.type();
        wiring.child_model = task.type();
        wiring.rule = rule;
        // Index 3 is the note column, after id, title and done. A missing record and a null note
        // both give no parent; task 10 starts with note 1 and so gives list 1. The test is for
        // presence, not for a nonzero value.
        wiring.pending_parent = [this](model::KeyHandle child) -> std::optional<model::KeyHandle> {
            auto held = task.records.find(child);
            if (held == task.records.end() || !held->second[3].as_int()) return std::nullopt;
            return static_cast<model::KeyHandle>(*held->second[3].as_int());
        };
        // Ignores the requested parent and always clears the note, which is enough because the
        // tests expect only unlinking through this callback. at() throws if the child has no
        // record.
        wiring.set_parent = [this](model::KeyHandle child, std::optional<model::KeyHandle>) {
            calls.push_back("unlink " + std::to_string(child));
            task.records.at(child)[3] = SqlValue::null();
        };
        // Only logs the request; the record stays in `task.records`.
        wiring.delete_child = [this](model::KeyHandle child) { calls.push_back("delete " + std::to_string(child)); };
        wiring.load_rows = [this](const Keys& rows) { calls.push_back("load " + std::to_string(rows.size())); };
        relation = std::make_shared<OneToManyRelation>(container, std::move(wiring));
        container->add_relation(relation);
    }

    // The record goes in before the change is emitted, so a listener that asks pending_parent
    // during the emit already finds the parent.
    void store_task(std::int64_t id, std::int64_t parent) {
        task.records[static_cast<model::KeyHandle>(id)] = task_row(id, "new", 0, SqlValue::integer(parent));
        model::emit({task.type(), static_cast<model::KeyHandle>(id)}, "", ChangeKind::Insert);
    }

    // Counts by the exact uppercase prefix, so a read that starts with other text, such as WITH,
    // would not be counted.
    std::size_t selects() const {
        return static_cast<std::size_t>(std::ranges::count_if(statements, [](const std::string& s) { return s.starts_with("SELECT"); }));
    }
};

TEST_F(OneToMany, ChildrenComeFromCacheSqlAndPendingEdits) {
    wire(DeleteRule::Unlink);
    // Drops the SQL logged while opening and wiring, so the count below covers just the two
    // children() calls.
    statements.clear();
    EXPECT_EQ(relation->children(1), (Keys{10, 11}));
    EXPECT_EQ(relation->children(1), (Keys{10, 11}));
    EXPECT_EQ(selects(), 1u) << "the second list is served from the cache";

    // Task 5 exists only in memory. It comes before 10 and 11 in the result because the list is in
    // key order, not in order of arrival.
    store_task(5, 1);
    EXPECT_EQ(announced, Keys{1});
    EXPECT_EQ(relation->children(1), (Keys{5, 10, 11})) << "a pending child is listed before the commit";
    // The record of task 10 is still in `task.records` with parent 1, so the Delete change alone
    // has to take it off the list.
    model::emit({task.type(), 10}, "", ChangeKind::Delete);
    EXPECT_EQ(relation->children(1), (Keys{5, 11})) << "a child pending deletion is no longer listed";
    EXPECT_EQ(relation->parent_of(12), 2u);
    EXPECT_FALSE(relation->parent_of(99));
}

TEST_F(OneToMany, MovingAChildAnnouncesBothParents) {
    wire(DeleteRule::Unlink);
    EXPECT_EQ(relation->children(1).size(), 2u);
    // The record already names list 2 when the change is emitted, so pending_parent can no longer
    // tell that list 1 was the old parent. The relation has to know that from another source to
    // announce both.
    task.records.at(10)[3] = SqlValue::integer(2);
    model::emit({task.type(), 10, Fnv1a::of("note")}, "note", ChangeKind::Update);
    EXPECT_EQ(announced, (Keys{1, 2}));
    announced.clear();
    EXPECT_EQ(relation->children(2), (Keys{10, 12}));
    // Nothing moved this time: old and new parent are both 2, which must not lead to two
    // announcements.
    model::emit({task.type(), 10, Fnv1a::of("note")}, "note", ChangeKind::Update);
    EXPECT_EQ(announced, Keys{2}) << "the same parent is announced once";
}

TEST_F(OneToMany, UnlinkClearsPendingChildrenAndTheDatabaseUnlinksWrittenOnes) {
    wire(DeleteRule::Unlink);
    // Task 5 has no row in the file, so ON DELETE SET NULL cannot reach it and the relation has to
    // call set_parent. Tasks 10 and 11 have rows and must not show up in `calls`.
    store_task(5, 1);
    list.records.erase(1);
    model::emit({list.type(), 1}, "", ChangeKind::Delete);
    EXPECT_EQ(calls, std::vector<std::string>{"unlink 5"}) << "written children are left to the database";
    ASSERT_TRUE(container->save());
    EXPECT_EQ(task.records.at(10)[3], SqlValue::null()) << "the commit read the unlinked children back";
    EXPECT_EQ(task.records.at(5)[3], SqlValue::null());
    EXPECT_TRUE(relation->children(2) == Keys{12});
}

TEST_F(OneToMany, CascadeDeletesPendingChildren) {
    wire(DeleteRule::Cascade);
    store_task(5, 1);
    // Task 6 is pending as well but belongs to list 2, so it shows that the cascade stays within
    // the deleted list.
    store_task(6, 2);
    model::emit({list.type(), 1}, "", ChangeKind::Delete);
    EXPECT_EQ(calls, std::vector<std::string>{"delete 5"});
}

TEST_F(OneToMany, DenyReportsAndChangesNothing) {
    wire(DeleteRule::Deny);
    model::emit({list.type(), 1}, "", ChangeKind::Delete);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(container->error_signal().get_untracked(),
              "deny: `items` was deleted while `note` rows still reference it — use ModelContainer::delete for deny relations");
    // Clears the first message; if it were left in place, the check for an empty signal after
    // deleting list 3 would fail.
    container->report_text({});
    model::emit({list.type(), 3}, "", ChangeKind::Delete);
    EXPECT_EQ(container->error_signal().get_untracked(), std::string()) << "a parent without children is no violation";
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace kuv::persistence
