/*
 * Records model changes and checks the SQL statements built from them: their text, order, grouping
 * and parameters, without running them on a database. A test fills an in-memory model, registers
 * it, notes changes to it and then builds. A model has to be registered before its changes are
 * noted, since recording them takes the registry. The expected results show two general rules:
 * rows are written before others are deleted, and statements are split so that none carries more
 * than 900 parameters.
 */
#include "test_model.hpp"

#include <kuv/persistence/edit_statements.hpp>

#include <gtest/gtest.h>

namespace kuv::persistence {
namespace {

using namespace fixtures;
using model::ChangeKind;

class EditStatementsTest : public ::testing::Test {
protected:
    MemoryModel task = task_model();
    ModelRegistry registry;
    PendingEdits pending;

    void SetUp() override {
        // The keys are 1 to 1000, more than fit in one statement, and the record's handle equals
        // its `id` value.
        for (std::int64_t id = 1; id <= 1000; ++id) task.records[static_cast<model::KeyHandle>(id)] = task_row(id, "t");
        register_model(task);
    }
    // Tests change `task.records` after this call and expect the new values in the SQL, so the
    // registration has to read the live model and the model must outlive its use.
    void register_model(MemoryModel& m) { registry.insert_or_assign(m.type(), m.registration()); }
    // The path starts with the type, and `tail` sets the reach: empty for the whole type, one
    // handle for a record, two for a field. The column is chosen by `field`, not by the second
    // handle: the wide test notes ten fields under the same 5.
    void note(const MemoryModel& m, std::vector<model::KeyHandle> tail, ChangeKind kind, std::string field = {}) {
        std::vector<model::KeyHandle> path{m.type()};
        path.insert(path.end(), tail.begin(), tail.end());
        pending.record(model::ModelChange{path, std::move(field), {}, {}, {}, kind}, registry);
    }
    // Keeps the statements and drops the change entries, which the observer test reads directly.
    std::vector<SqlStatement> statements(bool observer = false) {
        return build_edit_statements(pending, registry, observer).statements;
    }
};

TEST_F(EditStatementsTest, DeletesAreGroupedAndRunLast) {
    // Noted out of order on purpose: the parameters must keep the order 3, 1, 2. The insert noted
    // after them must still come first.
    for (model::KeyHandle id : {3, 1, 2}) note(task, {id}, ChangeKind::Delete);
    note(task, {4}, ChangeKind::Insert);
    auto out = statements();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].sql.starts_with(R"(INSERT INTO "task")"));
    EXPECT_EQ(out[1].sql, R"(DELETE FROM "task" WHERE "id" IN (?, ?, ?))");
    EXPECT_EQ(out[1].params, (SqlParams{SqlValue::integer(3), SqlValue::integer(1), SqlValue::integer(2)}));
}

TEST_F(EditStatementsTest, ThousandDeletesTakeTwoStatements) {
    for (model::KeyHandle id = 1; id <= 1000; ++id) note(task, {id}, ChangeKind::Delete);
    auto out = statements();
    ASSERT_EQ(out.size(), 2u);
    // 1000 keys at one parameter each are split into 900 and 100.
    EXPECT_EQ(out[0].params.size(), 900u);
    EXPECT_EQ(out[1].params.size(), 100u);
}

TEST_F(EditStatementsTest, EqualAssignmentsShareOneUpdate) {
    // Records 1 and 2 now share the value 1 while record 3 keeps 0, so two groups are expected. In
    // each the assigned value comes first and the keys follow.
    task.records[1][2] = task.records[2][2] = SqlValue::integer(1);
    for (model::KeyHandle id : {1, 2, 3}) note(task, {id, 7}, ChangeKind::Update, "done");
    auto out = statements();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sql, R"(UPDATE "task" SET "done" = ? WHERE "id" IN (?, ?))");
    EXPECT_EQ(out[0].params, (SqlParams{SqlValue::integer(1), SqlValue::integer(1), SqlValue::integer(2)}));
    EXPECT_EQ(out[1].sql, R"(UPDATE "task" SET "done" = ? WHERE "id" = ?)");
    EXPECT_EQ(out[1].params, (SqlParams{SqlValue::integer(0), SqlValue::integer(3)}));
}

TEST_F(EditStatementsTest, WideUpdatesLeaveRoomForTheirValues) {
    MemoryModel wide;
    wide.shape.name = wide.shape.table = "wide";
    wide.shape.key_columns = {"id"};
    wide.shape.columns = wide.shape.fields = {"id"};
    for (int c = 0; c < 10; ++c) wide.shape.columns.push_back("c" + std::to_string(c));
    // Set again because the columns have grown since the first assignment, which copied a list
    // holding `id` alone.
    wide.shape.fields = wide.shape.columns;
    for (model::KeyHandle id = 1; id <= 1000; ++id) {
        std::vector<SqlValue> row(11, SqlValue::integer(9));
        row[0] = SqlValue::integer(static_cast<std::int64_t>(id));
        wide.records[id] = row;
    }
    register_model(wide);
    for (model::KeyHandle id = 1; id <= 1000; ++id) {
        // Ten notes per record have to merge into one assignment list, or there would be far more
        // than two statements.
        for (int c = 0; c < 10; ++c) note(wide, {id, 5}, ChangeKind::Update, "c" + std::to_string(c));
    }
    auto out = statements();
    ASSERT_EQ(out.size(), 2u);
    // The ten assigned values count towards the limit too: 10 + 890 keys make 900, and the other
    // 110 keys with their ten values make 120.
    EXPECT_EQ(out[0].params.size(), 900u);
    EXPECT_EQ(out[1].params.size(), 120u);
    EXPECT_EQ(out[1].params.front(), SqlValue::integer(9));
}

TEST_F(EditStatementsTest, StoredRecordsAreBatchedPerType) {
    MemoryModel seven;
    seven.shape.name = seven.shape.table = "seven";
    seven.shape.key_columns = {"c0"};
    for (int c = 0; c < 7; ++c) seven.shape.columns.push_back("c" + std::to_string(c));
    seven.shape.fields = seven.shape.columns;
    for (model::KeyHandle id = 1; id <= 300; ++id) seven.records[id] = std::vector<SqlValue>(7, SqlValue::integer(1));
    register_model(seven);
    for (model::KeyHandle id = 1; id <= 300; ++id) note(seven, {id}, ChangeKind::Insert);
    auto out = statements();
    ASSERT_EQ(out.size(), 3u);
    // A row takes seven parameters and is never split: 900 / 7 leaves room for 128 whole rows, or
    // 896 parameters. The 300 records become 128, 128 and 44.
    EXPECT_EQ(out[0].params.size(), 128u * 7);
    EXPECT_EQ(out[1].params.size(), 128u * 7);
    EXPECT_EQ(out[2].params.size(), 44u * 7);
}

TEST_F(EditStatementsTest, FieldEditsThatWriteNothingOrEverything) {
    note(task, {1, 5}, ChangeKind::Update, "note"); // deferred, not loaded
    note(task, {2}, ChangeKind::Update);            // no field named: the whole record
    note(task, {3, 5}, ChangeKind::Update, "nonexistent");
    // Removed before the insert is noted, so there is no row left to write and the note must yield
    // no statement.
    task.records.erase(4);
    note(task, {4}, ChangeKind::Insert); // no longer held
    auto out = statements();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].sql.starts_with(R"(INSERT INTO "task")"));
    // Record 2 alone is written, with its full row, since no field was named.
    EXPECT_EQ(out[0].params, task_row(2, "t"));
}

TEST_F(EditStatementsTest, WholeTypeChangesComeFirstAndRecordsOfThatTypeAreNotRepeated) {
    MemoryModel small = task_model("small");
    small.records = {{1, task_row(1, "a")}, {2, task_row(2, "b")}};
    register_model(small);
    note(task, {1}, ChangeKind::Delete);
    note(small, {1}, ChangeKind::Delete);
    // The empty tail marks the whole type. Both rows of `small` are written, and the delete noted
    // for its record 1 adds no statement, while the delete in `task`, noted first, runs last.
    note(small, {}, ChangeKind::Update);
    auto out = statements();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].params, task_row(1, "a"));
    EXPECT_EQ(out[1].params, task_row(2, "b"));
    EXPECT_EQ(out[2].sql, R"(DELETE FROM "task" WHERE "id" = ?)");
}

TEST_F(EditStatementsTest, CompositeKeysGetOneStatementPerRecord) {
    MemoryModel pair = task_model("pair");
    pair.shape.key_columns = {"id", "title"};
    pair.records = {{1, task_row(1, "a")}, {2, task_row(2, "b")}};
    register_model(pair);
    note(pair, {1}, ChangeKind::Delete);
    note(pair, {2}, ChangeKind::Delete);
    // With one key column these two deletes would share an IN list. A key of two columns does not
    // fit a list over one, so each record gets a statement.
    auto out = statements();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sql, R"(DELETE FROM "pair" WHERE "id" = ?)");
}

TEST_F(EditStatementsTest, ChangeEntriesOnlyWithAnObserver) {
    int clauses = 0;
    auto& registration = registry.at(task.type());
    // Counts the calls and passes them on. `inner` copies the old function before the assignment
    // replaces it; reading `registration.key_clause` at call time would make the wrapper call
    // itself.
    registration.key_clause = [&clauses, inner = registration.key_clause](model::KeyHandle key) {
        ++clauses;
        return inner(key);
    };
    note(task, {1}, ChangeKind::Insert);
    EXPECT_TRUE(build_edit_statements(pending, registry, false).changes.empty());
    // Without an observer the key clause of an insert is not even computed.
    EXPECT_EQ(clauses, 0);
    // Built from the same pending edits as before, so building does not use them up.
    auto with = build_edit_statements(pending, registry, true);
    ASSERT_EQ(with.changes.size(), 1u);
    EXPECT_EQ(with.changes[0].key_values, SqlParams{SqlValue::integer(1)});
    EXPECT_EQ(with.changes[0].table, "task");
}

} // namespace
} // namespace kuv::persistence
