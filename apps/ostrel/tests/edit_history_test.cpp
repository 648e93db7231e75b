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
        return [this](const EditStep& step, std::string_view value) {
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

} // namespace
} // namespace ostrel
