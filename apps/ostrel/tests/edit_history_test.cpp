// The planner's undo and redo: the history's steps as a table of edits, and
// through a scene on a real database file, where undo and redo are saved
// like any edit.
#include "scene_fixture.hpp"

#include <ostrel/scene/edit_history.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

// Replays into a record of the writes; refuses while `fails` is set.
struct Writes {
    std::vector<std::string> seen;
    bool fails = false;
    EditHistory::Write write() {
        return [this](const EditStep& step, std::string_view, std::string_view value) {
            if (fails) return false;
            seen.push_back(step.id + "." + step.field_name + "=" + std::string(value));
            return true;
        };
    }
};

TEST(EditHistory, TypingIntoOneFieldIsOneStepAndEveryOtherEditIsItsOwn) {
    struct Case {
        const char* name;
        std::vector<EditStep> edits;
        // What undoing everything writes, latest first.
        std::vector<std::string> undone;
    };
    const std::vector<Case> cases{
        {"typing the title key by key",
         {{"a", "title", "", "M"}, {"a", "title", "M", "Mi"}, {"a", "title", "Mi", "Milk"}},
         {"a.title="}},
        {"typing in the notes, then the title",
         {{"a", "body", "", "x"}, {"a", "body", "x", "xy"}, {"a", "title", "T", "Tea"}},
         {"a.title=T", "a.body="}},
        {"the same field of two items",
         {{"a", "title", "A", "A1"}, {"b", "title", "B", "B1"}},
         {"b.title=B", "a.title=A"}},
        {"a flag set twice is two steps",
         {{"a", "star", "", "1"}, {"a", "star", "1", "0"}},
         {"a.star=1", "a.star="}},
        {"typed back to where it began",
         {{"a", "done", "", "1"}, {"a", "title", "T", "Ta"}, {"a", "title", "Ta", "T"}},
         {"a.done="}},
        {"an edit that changes nothing",
         {{"a", "due", "2025-03-10", "2025-03-10"}},
         {}},
        {"typing between other edits",
         {{"a", "title", "", "A"}, {"a", "trash", "", "1"}, {"a", "title", "A", "AB"}},
         {"a.title=A", "a.trash=", "a.title="}},
        {"typing on after a value came by sync",
         {{"a", "title", "", "A"}, {"a", "title", "Sync", "SyncB"}},
         {"a.title=Sync", "a.title="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditHistory history;
        for (const EditStep& edit : c.edits) history.record(edit);
        Writes writes;
        while (history.replay(HistoryDirection::Undo, writes.write())) {
        }
        EXPECT_EQ(writes.seen, c.undone);
        EXPECT_FALSE(history.can(HistoryDirection::Undo));
    }
}

TEST(EditHistory, RedoGoesForwardUntilANewEditAndAFailedWriteDropsOnlyItsStep) {
    EditHistory history;
    history.record({"a", "title", "", "Milk"});
    history.record({"b", "title", "", "Tea"});
    history.record({"a", "star", "0", "1"});
    Writes writes;
    EXPECT_FALSE(history.replay(HistoryDirection::Redo, writes.write()));

    writes.fails = true;
    EXPECT_TRUE(history.replay(HistoryDirection::Undo, writes.write()));
    EXPECT_FALSE(history.can(HistoryDirection::Redo)) << "a step whose write failed can be redone";
    writes.fails = false;
    EXPECT_TRUE(history.replay(HistoryDirection::Undo, writes.write()));
    EXPECT_TRUE(history.replay(HistoryDirection::Undo, writes.write()));
    EXPECT_TRUE(history.replay(HistoryDirection::Redo, writes.write()));
    EXPECT_EQ(writes.seen, (std::vector<std::string>{"b.title=", "a.title=", "a.title=Milk"}));

    // Typing after a redo is a step of its own, and forgets the rest.
    history.record({"a", "title", "Milk", "Milk!"});
    EXPECT_FALSE(history.can(HistoryDirection::Redo));
    EXPECT_TRUE(history.replay(HistoryDirection::Undo, writes.write()));
    EXPECT_EQ(writes.seen.back(), "a.title=Milk");
}

TEST(EditHistory, OnlyTheLatestStepsAreKept) {
    EditHistory history;
    for (std::size_t step = 0; step <= EditHistory::kept_steps; ++step)
        history.record({"a", "due", std::to_string(step), std::to_string(step + 1)});
    Writes writes;
    while (history.replay(HistoryDirection::Undo, writes.write())) {
    }
    ASSERT_EQ(writes.seen.size(), EditHistory::kept_steps);
    EXPECT_EQ(writes.seen.back(), "a.due=1");
}

// Undo hands the write the value the step left, redo the value it began
// from: a write goes ahead only where the field still holds that value.
TEST(EditHistory, AReplayNamesTheValueTheFieldMustStillHold) {
    EditHistory history;
    history.record({"a", "title", "Tea", "Milk"});
    std::vector<std::string> left;
    const EditHistory::Write note = [&](const EditStep&, std::string_view held, std::string_view) {
        left.emplace_back(held);
        return true;
    };
    ASSERT_TRUE(history.replay(HistoryDirection::Undo, note));
    ASSERT_TRUE(history.replay(HistoryDirection::Redo, note));
    EXPECT_EQ(left, (std::vector<std::string>{"Milk", "Tea"}));
}

using fixtures::SceneTest;

TEST_F(SceneTest, UndoAndRedoOfItemEditsAreSavedAsEdits) {
    const std::string id = create_in("inbox", DocumentKind::Task, "Draft");
    for (const char* typed : {"Draft 1", "Draft 12"}) scene->edit_field(id, "title", typed);
    scene->edit_field(id, "body", "bring bags");
    scene->edit_field(id, "star", "1");
    scene->edit_field(id, "due", "2025-03-12");
    scene->edit_field(id, "trash", "1");
    scene->edit_field(id, "trash", "0");
    scene->edit_field(id, "done", "1");

    struct Field {
        const char* name;
        const char* before;
        const char* after;
    };
    // An absent flag comes back as "0", which reads alike.
    const std::vector<Field> latest_first{{"done", "0", "1"},        {"trash", "1", "0"}, {"trash", "0", "1"},
                                          {"due", "", "2025-03-12"}, {"star", "0", "1"}, {"body", "", "bring bags"},
                                          {"title", "Draft", "Draft 12"}};
    for (const Field& field : latest_first) {
        SCOPED_TRACE(std::string("undo ") + field.name);
        ASSERT_TRUE(scene->replay(HistoryDirection::Undo));
        EXPECT_EQ(held(id).get(field.name), field.before);
        EXPECT_EQ(stored_documents().at(id), held(id));
    }
    EXPECT_FALSE(scene->replay(HistoryDirection::Undo));
    EXPECT_EQ(held(id).get("title"), "Draft");

    for (auto field = latest_first.rbegin(); field != latest_first.rbegin() + 2; ++field) {
        SCOPED_TRACE(std::string("redo ") + field->name);
        ASSERT_TRUE(scene->replay(HistoryDirection::Redo));
        EXPECT_EQ(held(id).get(field->name), field->after);
        EXPECT_EQ(stored_documents().at(id), held(id));
    }
    scene->edit_field(id, "star", "1");
    EXPECT_FALSE(scene->replay(HistoryDirection::Redo)) << "a new edit keeps what was undone";
    EXPECT_TRUE(scene->error.get_untracked().empty());
}


// A colour is one step like any other edit, the first one an item or a list
// gets too (none reads as the first colour): undo takes it back before the
// edit made before it, on another task.
TEST_F(SceneTest, UndoTakesBackAColourBeforeTheEditMadeBeforeIt) {
    for (const DocumentKind kind : {DocumentKind::Task, DocumentKind::List}) {
        SCOPED_TRACE(kind == DocumentKind::Task ? "a task" : "a list");
        const std::string earlier = create_in("inbox", DocumentKind::Task, "Pay rent");
        const std::string id = create_in("inbox", kind, "Errands");
        scene->edit_field(earlier, "due", "2025-03-12");
        scene->edit_field(id, "color", "rose");
        scene->edit_field(id, "color", "mint");

        ASSERT_TRUE(scene->replay(HistoryDirection::Undo));
        EXPECT_EQ(held(id).get("color"), "rose");
        ASSERT_TRUE(scene->replay(HistoryDirection::Undo));
        EXPECT_EQ(held(id).get("color"), "iris") << "the colour that no colour reads as";
        EXPECT_EQ(held(earlier).get("due"), "2025-03-12") << "the edit before the colour waits for the next undo";
        ASSERT_TRUE(scene->replay(HistoryDirection::Undo));
        EXPECT_EQ(held(earlier).get("due"), "");
        EXPECT_EQ(stored_documents().at(id), held(id));

        ASSERT_TRUE(scene->replay(HistoryDirection::Redo));
        ASSERT_TRUE(scene->replay(HistoryDirection::Redo));
        EXPECT_EQ(held(id).get("color"), "rose");
    }
}


inline const std::string undo_changed_text =
    "Nothing was undone: that change was replaced since, by an edit from another device.";
inline const std::string redo_changed_text =
    "Nothing was redone: that value was replaced since, by an edit from another device.";

// A value that came by sync after the user's edit is never written over:
// undo and redo leave that field alone, say so, and go on with the steps
// behind.
TEST_F(SceneTest, UndoAndRedoLeaveAFieldThatSyncChangedSinceAndSaySo) {
    const std::string id = create_in("inbox", DocumentKind::Task, "Draft");
    scene->edit_field(id, "star", "1");
    scene->edit_field(id, "title", "Draft 2");
    merge_from_devices(id, "title", {{actor_b, "From the phone"}});

    ASSERT_TRUE(scene->replay(HistoryDirection::Undo));
    EXPECT_EQ(stored_documents().at(id).get("title"), "From the phone");
    EXPECT_EQ(scene->error.get_untracked(), undo_changed_text);
    ASSERT_TRUE(scene->replay(HistoryDirection::Undo)) << "the step behind is undone";
    EXPECT_EQ(stored_documents().at(id).get("star"), "0");
    EXPECT_TRUE(scene->error.get_untracked().empty()) << "a later success clears the message";

    // Redo meets a value that came after the undo.
    merge_from_devices(id, "star", {{actor_b, "1"}});
    ASSERT_TRUE(scene->replay(HistoryDirection::Redo));
    EXPECT_EQ(held(id).get("star"), "1");
    EXPECT_EQ(scene->error.get_untracked(), redo_changed_text);
    EXPECT_FALSE(scene->replay(HistoryDirection::Redo));
    EXPECT_EQ(stored_documents().at(id), held(id));
}

// Typing goes on after a value came by sync: undo takes back only what was
// typed since, and never the value that came in between.
TEST_F(SceneTest, TypingAfterASyncedTitleIsUndoneBackToThatTitle) {
    const std::string id = create_in("inbox", DocumentKind::Task, "Tea");
    scene->edit_field(id, "title", "Tea and");
    merge_from_devices(id, "title", {{actor_b, "Coffee"}});
    scene->edit_field(id, "title", "Coffee and");
    scene->edit_field(id, "title", "Coffee and milk");

    ASSERT_TRUE(scene->replay(HistoryDirection::Undo));
    EXPECT_EQ(held(id).get("title"), "Coffee");
    ASSERT_TRUE(scene->replay(HistoryDirection::Undo));
    EXPECT_EQ(held(id).get("title"), "Coffee") << "the typing before the synced title is not written over it";
    EXPECT_EQ(scene->error.get_untracked(), undo_changed_text);
}

// A field that holds the step's value beside another device's (a conflict
// that sync brought) is not written over either: both values stay.
TEST_F(SceneTest, UndoLeavesAConflictThatSyncBroughtForTheUserToResolve) {
    const std::string id = create_in("inbox", DocumentKind::Task, "Tea");
    scene->edit_field(id, "body", "Green");
    const Document mine = held(id);
    Document theirs = mine;
    ASSERT_TRUE(theirs.set(actor_b, "body", "Black"));
    scene->edit_field(id, "body", "Green, hot");
    const auto merged = Document::merge(held(id), theirs);
    ASSERT_TRUE(merged);
    with_driver([&](kuv::persistence::Driver& driver) { ASSERT_TRUE(save_document(driver, *merged)); });
    scene->put_document(*merged);
    ASSERT_EQ(held(id).versions("body"), (std::vector<std::string>{"Black", "Green, hot"}));

    ASSERT_TRUE(scene->replay(HistoryDirection::Undo));
    EXPECT_EQ(stored_documents().at(id).versions("body"), (std::vector<std::string>{"Black", "Green, hot"}));
    EXPECT_EQ(scene->error.get_untracked(), undo_changed_text);
}

} // namespace
} // namespace ostrel
