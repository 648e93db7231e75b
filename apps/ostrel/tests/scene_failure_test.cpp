// Edits, creations and trashing through the scene while the database refuses
// to write: the error line shows, and neither the scene nor the file loses
// or gains anything. The next successful write clears the line.
#include "large_documents.hpp"
#include "scene_fixture.hpp"

#include <kuv/persistence/testing/damaged_pages.hpp>
#include <kuv/testing/file_bytes.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>

namespace ostrel {
namespace {

using namespace fixtures;

// Gives each test a reopened store and a scene with one open task, whose view state differs from a
// fresh start so that an unwanted reset would be noticed.
class SceneFailureTest : public SceneTest {
protected:
    std::string task;

    void SetUp() override {
        SceneTest::SetUp();
        // A short wait for the write lock, so a held lock fails fast.
        auto options = file_options(file);
        // In milliseconds, as SQLite counts its busy timeout.
        options.busy_timeout = 50;
        // Lets go of the first store before the same file is opened again with the new options.
        store = Store{};
        auto reopened = open_store(std::move(options));
        ASSERT_TRUE(reopened) << reopened.error().to_string();
        store = std::move(*reopened);
        // The scene has to be loaded from the reopened store before create_in writes through it.
        load_scene();
        task = create_in("inbox", DocumentKind::Task, "Call the plumber");
        scene->destination.set(Destination::parse("today"));
        scene->selection.set(task);
        scene->search.set("plumber");
        // Cleared last, after the task was created, so that a true value later can come from the
        // operation under test.
        scene->sync_wanted.set(false);
    }
};

// One user action to run against the scene. It returns nothing; the tests judge it by the error
// line and by the documents held and stored.
struct Operation {
    std::string label;
    std::function<void(const Scene&, const std::string& task)> run;
};

std::vector<Operation> operations() {
    return {
        {"edit the title", [](const Scene& s, const std::string& id) { s.edit_field(id, "title", "Call the roofer"); }},
        {"complete", [](const Scene& s, const std::string& id) {
             // The lambda returns a copy of the document, so toggle_done runs after the read of
             // the scene's documents has ended.
             toggle_done(s, s.documents.with_untracked([&](const SharedDocuments& all) { return *all.at(id); }));
         }},
        {"move to the trash", [](const Scene& s, const std::string& id) { s.edit_field(id, "trash", "1"); }},
        {"capture", [](const Scene& s, const std::string&) { s.create_item(DocumentKind::Task, "Buy a wrench"); }},
        {"add a step", [](const Scene& s, const std::string& id) { (void)s.create(DocumentKind::Step, "Find the number", id); }},
        {"create a list", [](const Scene& s, const std::string&) { (void)s.create(DocumentKind::List, "House", ""); }},
    };
}

// A way to make writes fail and the matching way to undo it. Each inject needs its lift before the
// next write that is expected to succeed.
struct InjectedFailure {
    std::string label;
    std::function<void()> inject;
    std::function<void()> lift;
};

TEST_F(SceneFailureTest, AFailedWriteShowsTheErrorLineAndLosesNothing) {
    // Declared outside the lambdas because the second failure's inject opens this connection and
    // its lift must end the transaction on the same one.
    std::shared_ptr<kuv::persistence::ModelContainer> other;
    const std::vector<InjectedFailure> failures = {
        {"read-only database", [&] { exec("PRAGMA query_only=1"); }, [&] { exec("PRAGMA query_only=0"); }},
        {"write lock held by another connection",
         [&] {
             auto opened = kuv::persistence::ModelContainer::open(file_options(file), {}, {});
             ASSERT_TRUE(opened);
             other = *opened;
             auto driver = other->driver();
             // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first
             // write. The transaction stays open after this lambda returns, so the scene's own
             // write runs into the lock.
             ASSERT_TRUE((*driver)->execute_batch("BEGIN IMMEDIATE"));
         },
         [&] {
             {
                 // The inner block gives the driver handle back before the container that lent it
                 // is reset.
                 auto driver = other->driver();
                 ASSERT_TRUE((*driver)->execute_batch("ROLLBACK"));
             }
             other.reset();
         }},
    };
    for (const InjectedFailure& failure : failures) {
        // Two failures times six operations make twelve rounds on the same store, so each round
        // has to leave the task as it found it.
        for (const Operation& operation : operations()) {
            SCOPED_TRACE(failure.label + ": " + operation.label);
            // Taken anew in each round, because the items created by earlier rounds stay in the
            // store.
            const Documents before = held_documents();
            const auto destination = scene->destination.get_untracked();
            const auto selection = scene->selection.get_untracked();
            const std::string search = scene->search.get_untracked();

            failure.inject();
            operation.run(*scene, task);
            EXPECT_EQ(scene->error.get_untracked(), edit_failed_text);
            EXPECT_EQ(held_documents(), before);
            EXPECT_EQ(scene->destination.get_untracked(), destination);
            EXPECT_EQ(scene->selection.get_untracked(), selection);
            EXPECT_EQ(scene->search.get_untracked(), search);
            EXPECT_FALSE(scene->sync_wanted.get_untracked());
            failure.lift();
            // The file is read after the failure is lifted and before the retry, so a write that
            // slipped through would show here.
            EXPECT_EQ(stored_documents(), before);

            // The same write goes through once the database takes it again.
            operation.run(*scene, task);
            // Nothing resets the error by hand before this, so the empty text shows that the
            // successful write cleared it.
            EXPECT_EQ(scene->error.get_untracked(), "");
            EXPECT_NE(held_documents(), before);
            EXPECT_EQ(stored_documents(), held_documents());

            // Back to the starting point for the next operation.
            scene->edit_field(task, "title", "Call the plumber");
            // The fields are put back by ordinary edits, which are writes themselves. That is why
            // sync_wanted is reset after them, at the end.
            scene->edit_field(task, "trash", "0");
            scene->edit_field(task, "done", "0");
            scene->destination.set(destination);
            scene->selection.set(selection);
            scene->search.set(search);
            scene->sync_wanted.set(false);
        }
    }
}

TEST_F(SceneFailureTest, ARefusedValueShowsTheErrorLineAndChangesNothing) {
    // Each value is just outside what is accepted: "Iris" differs from the valid "iris" by its
    // capital, 4097 bytes is one over the limit, and "tag:Work" has a capital too.
    const std::vector<std::pair<std::string, std::function<void()>>> refusals = {
        {"colour not in the palette", [&] { scene->edit_field(task, "color", "Iris"); }},
        {"title beyond 4096 bytes", [&] { scene->edit_field(task, "title", std::string(4097, 'x')); }},
        {"tag not normalised", [&] { scene->edit_field(task, "tag:Work", "1"); }},
        {"item that is not stored", [&] { scene->edit_field(other_id, "title", "Ghost"); }},
        {"field a group cannot have", [&] { (void)scene->create(DocumentKind::Group, "Home", task); }},
    };
    const Documents before = held_documents();
    for (const auto& [label, refuse] : refusals) {
        SCOPED_TRACE(label);
        refuse();
        EXPECT_EQ(scene->error.get_untracked(), edit_failed_text);
        EXPECT_EQ(held_documents(), before);
        EXPECT_FALSE(scene->sync_wanted.get_untracked());
        EXPECT_EQ(stored_documents(), before);
        // No write succeeds between the cases, so without this reset the next case could pass on
        // the error text left by the one before.
        scene->error.set("");
    }
    scene->edit_field(task, "title", "x");
    // A refused edit between two accepted ones: the error it leaves must be gone after the last,
    // and the colour must be the valid one.
    scene->edit_field(task, "color", "Iris");
    scene->edit_field(task, "color", "iris");
    EXPECT_EQ(scene->error.get_untracked(), "");
    EXPECT_EQ(held(task).get("color"), "iris");
}

TEST_F(SceneFailureTest, AnEditThatWouldMakeAnItemTooLargeSaysSoAndChangesNothing) {
    // A long note whose copies from several devices were merged: close to the limit.
    const Document note = note_of_text_size(max_json_bytes - 8, device(100));
    // Saved through the driver, past the scene, so the scene has to be loaded again before it
    // holds the note.
    ASSERT_TRUE(with_driver([&](kuv::persistence::Driver& driver) { return save_document(driver, note); }));
    load_scene();
    const Documents before = held_documents();

    // The note was built with 8 bytes to spare, and this title has 27 characters.
    scene->edit_field(note.id, "title", "minutes of the long meeting");
    EXPECT_EQ(scene->error.get_untracked(),
              "Couldn\u2019t save this edit: the item would be too large to read back. Shorten its notes, or keep "
              "one of its versions.");
    EXPECT_EQ(held_documents(), before);
    EXPECT_FALSE(scene->sync_wanted.get_untracked());
    EXPECT_EQ(stored_documents(), before);

    // Keeping one version of the notes makes room, and the edit goes through.
    scene->edit_field(note.id, "body", "the short version");
    // The same title that was refused above, accepted now that the shorter body is in place.
    scene->edit_field(note.id, "title", "minutes of the long meeting");
    EXPECT_EQ(scene->error.get_untracked(), "");
    EXPECT_EQ(held(note.id).get("title"), "minutes of the long meeting");
    EXPECT_EQ(stored_documents(), held_documents());
}

// Damage met after the planner opened (a read of a page that went bad since):
// every write stops and the error line names the damaged file, which is not
// written again.
TEST_F(SceneFailureTest, AFileFoundDamagedWhileOpenTakesNoMoreWritesAndSaysWhichFile) {
    // Enough rows of some length to spread the table over several pages, so that one page can be
    // damaged while others stay readable.
    for (int i = 0; i < 300; ++i) create_in("inbox", DocumentKind::Task, fmt::format("Errand {} {}", i, std::string(60, 'x')));
    // Moves everything from the write-ahead log into the main file. Pages still in the log would
    // be read from there, and the damage made below would go unnoticed.
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const auto pages = kuv::persistence::testing::table_pages(file, "planner_document");
    ASSERT_GE(pages.leaves.size(), 3u);
    // Overwrites 200 bytes in the second leaf page; with at least three leaves there is an intact
    // one on either side.
    kuv::persistence::testing::overwrite_bytes(file, pages.offset(pages.leaves[1]), 200, '\xff');
    // Pages still cached in memory would hide the damage on disk from the next read.
    ASSERT_TRUE(release_cached_pages(*store.container));
    const std::string damaged = kuv::testing::file_bytes(file);

    // This read is what meets the damage. The operations below run after it and are expected to be
    // refused because of it.
    auto read = load_documents(*store.container);
    ASSERT_FALSE(read);
    ASSERT_TRUE(kuv::persistence::is_damaged(read.error())) << read.error().to_string();
    const std::string told = fmt::format("The planner database \u2068{}\u2069 turned out to be damaged: some items may be "
                                         "missing, and nothing more is saved to it. Quit Ostrel and restore the file "
                                         "from a backup.",
                                         file.string());
    const Documents before = held_documents();
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.label);
        // Cleared each time, so every operation has to report the damage itself.
        scene->error.set(std::string());
        operation.run(*scene, task);
        EXPECT_EQ(scene->error.get_untracked(), told);
        EXPECT_EQ(held_documents(), before);
    }
    // Compared byte for byte with the copy taken right after the damage was made, so even a write
    // that changed no document would show.
    EXPECT_EQ(kuv::testing::file_bytes(file), damaged);
}

} // namespace
} // namespace ostrel
