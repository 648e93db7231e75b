/*
 * Checks how a stream of model changes is folded into pending edits and how those edits are
 * grouped by assignment. The length of a change's path decides its scope: type alone, type and
 * key, or type, key and field. PendingEdits keeps one edit per record next to the order of first
 * touch and the origins, and a newer set can be merged onto an older one. EditGroups then collects
 * the keys that share the same assignment.
 */
#include "test_model.hpp"

#include <kuv/persistence/pending_edits.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace kuv::persistence {
namespace {

using namespace fixtures;
using model::ChangeKind;

class PendingEditsTest : public ::testing::Test {
protected:
    MemoryModel task = task_model();
    // Only types listed here are recorded; changes of other types are dropped.
    ModelRegistry registry{{task.type(), task.registration()}};
    PendingEdits pending;

    // Builds the change from its parts and records it against the fixture's registry. Without an
    // origin argument the change has none.
    void note(std::vector<model::KeyHandle> path, ChangeKind kind, std::string field = {},
              std::optional<std::string> origin = std::nullopt) {
        model::ModelChange change;
        change.path = std::move(path);
        change.property = std::move(field);
        change.kind = kind;
        change.origin = std::move(origin);
        pending.record(change, registry);
    }
    // Throws when the record has no edit, so a change that was wrongly dropped fails the test
    // here.
    RecordEdit edit_of(model::KeyHandle key) const { return pending.record_edits.at({task.type(), key}); }
};

TEST_F(PendingEditsTest, LastWholeRecordKindWinsAndAbsorbsFields) {
    const auto t = task.type();
    // Title is changed twice but listed once, and the fields keep the order in which they were
    // first changed.
    note({t, 1, 11}, ChangeKind::Update, "title");
    note({t, 1, 11}, ChangeKind::Update, "title");
    note({t, 1, 12}, ChangeKind::Update, "note");
    EXPECT_EQ(edit_of(1), (RecordEdit{RecordEdit::Kind::Fields, {"title", "note"}}));
    note({t, 1}, ChangeKind::Delete);
    EXPECT_EQ(edit_of(1), RecordEdit::removed());
    // A field change after a whole-record edit adds nothing: the record stays removed. Only
    // another whole-record change, like the Insert below, replaces that state.
    note({t, 1, 11}, ChangeKind::Update, "title");
    EXPECT_EQ(edit_of(1), RecordEdit::removed());
    note({t, 1}, ChangeKind::Insert);
    EXPECT_EQ(edit_of(1), RecordEdit::stored());
    // An Update whose path stops at the key names no field and leaves the default edit, unlike the
    // Insert, which marks the record as stored.
    note({t, 2}, ChangeKind::Update);
    EXPECT_EQ(edit_of(2), RecordEdit{});
    // Record 1 received six changes and still appears once, at the place of its first change.
    EXPECT_EQ(pending.touched, (std::vector<RecordId>{{t, 1}, {t, 2}}));
    EXPECT_EQ(pending.keys_by_type.at(t), (std::vector<model::KeyHandle>{1, 2}));
}

TEST_F(PendingEditsTest, OriginsAndWholeTypeChanges) {
    const auto t = task.type();
    note({t, 1, 11}, ChangeKind::Update, "title", "sync");
    note({t, 1, 11}, ChangeKind::Update, "title", "sync");
    note({t, 1, 11}, ChangeKind::Update, "title", "editor");
    EXPECT_EQ(pending.record_origins.at({t, 1}), (std::vector<std::string>{"sync", "editor"}));
    note({t}, ChangeKind::Update, {}, "import");
    // A change without an origin touches the type but adds no entry to the origins, so "import"
    // remains the only one.
    note({t}, ChangeKind::Update);
    EXPECT_EQ(pending.touched_types, std::vector<model::KeyHandle>{t});
    EXPECT_EQ(pending.type_origins.at(t), std::vector<std::string>{"import"});
}

// Each change fails for its own reason: a type outside the registry, the missing-key marker, an
// empty path, and the kind Linked, which is dropped although its type and key are valid.
TEST_F(PendingEditsTest, UnregisteredTypesAndMissingKeysAreNotNoted) {
    note({model_type("elsewhere"), 1}, ChangeKind::Insert);
    note({task.type(), model::no_key}, ChangeKind::Insert);
    note({}, ChangeKind::Insert);
    note({task.type(), 1, 7}, ChangeKind::Linked, "items");
    EXPECT_TRUE(pending.empty());
    // The path is one that would be recorded with the fixture's registry; here the empty registry
    // alone causes the drop.
    pending.record(model::ModelChange{{task.type(), 1}, {}, {}, {}, {}, ChangeKind::Insert}, ModelRegistry{});
    EXPECT_TRUE(pending.empty());
}

TEST_F(PendingEditsTest, NewerEditsMergeOnTopOfOlderOnes) {
    const auto t = task.type();
    note({t, 1, 11}, ChangeKind::Update, "title", "a");
    note({t, 2}, ChangeKind::Insert);
    // Leaves `pending` empty, so the three notes that follow form a separate, newer set.
    PendingEdits older = std::exchange(pending, {});
    note({t, 3}, ChangeKind::Delete);
    note({t, 1, 12}, ChangeKind::Update, "note", "b");
    note({t, 2}, ChangeKind::Delete);
    older.merge_newer(std::move(pending));
    // The newer set saw its records in the order 3, 1, 2. The merged order keeps 1 and 2 where the
    // older set had them and appends only 3.
    EXPECT_EQ(older.touched, (std::vector<RecordId>{{t, 1}, {t, 2}, {t, 3}}));
    EXPECT_EQ(older.record_edits.at({t, 1}), (RecordEdit{RecordEdit::Kind::Fields, {"title", "note"}}));
    EXPECT_EQ(older.record_edits.at({t, 2}), RecordEdit::removed());
    EXPECT_EQ(older.record_origins.at({t, 1}), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(older.keys_by_type.at(t), (std::vector<model::KeyHandle>{1, 2, 3}));
}

// Two keys share a group when the first argument, the SQL text and the bound values all agree.
// Integer 5 and real 5.0 count as different values, so they must not end up in one statement.
TEST(EditGroups, SameAssignmentSharesAGroup) {
    EditGroups groups;
    auto set = [](SqlValue value) { return std::optional<Assignment>(Assignment{R"("done" = ?)", {std::move(value)}}); };
    const std::size_t five = groups.add(1, set(SqlValue::integer(5)), 10);
    EXPECT_EQ(groups.add(1, set(SqlValue::integer(5)), 11), five);
    EXPECT_NE(groups.add(1, set(SqlValue::real(5.0)), 12), five);
    EXPECT_NE(groups.add(2, set(SqlValue::integer(5)), 13), five);
    // A missing assignment stands for a delete, and deletes with the same first argument share a
    // group of their own.
    const std::size_t deletes = groups.add(1, std::nullopt, 14);
    EXPECT_EQ(groups.add(1, std::nullopt, 15), deletes);
    EXPECT_EQ(groups.group(five).keys, (std::vector<model::KeyHandle>{10, 11}));
    EXPECT_EQ(groups.group(deletes).keys, (std::vector<model::KeyHandle>{14, 15}));
    // A NaN never equals itself, so identical-looking assignments stay apart.
    const std::size_t nan = groups.add(1, set(SqlValue::real(NAN)), 16);
    EXPECT_NE(groups.add(1, set(SqlValue::real(NAN)), 17), nan);
}

TEST(EditGroups, HashIsFnv1aOverTagsAndPayloads) {
    // With no input the hash is the 64-bit FNV-1a offset basis. A tag byte of 0 changes nothing
    // when XORed in, so the null case below is just one multiplication by the prime, wrapping
    // modulo 2^64.
    EXPECT_EQ(values_hash({}), 0xcbf29ce484222325ULL);
    // One Null value: only its tag byte 0 is hashed.
    EXPECT_EQ(values_hash(std::vector{SqlValue::null()}), 0xcbf29ce484222325ULL * 0x100000001b3ULL);
    // Equal numbers in different variants must hash apart, in line with the separate groups above.
    EXPECT_NE(values_hash(std::vector{SqlValue::integer(5)}), values_hash(std::vector{SqlValue::real(5.0)}));
}

} // namespace
} // namespace kuv::persistence
