// The texts and the capture action of the item list column, over a scene
// loaded from a real database file (today is 2025-03-10).
#include "scene_fixture.hpp"

#include <ostrel/views/item_list.hpp>

#include <kuv/reactive/owner.hpp>
#include <kuv/testing/file_bytes.hpp>
#include <kuv/testing/fresh_thread.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ostrel {
namespace {

using namespace fixtures;

// Fluent isolates each placeable, so a right-to-left argument cannot reorder the line.
std::string isolated(const std::string& argument) { return "\u2068" + argument + "\u2069"; }

class ItemListTest : public SceneTest {
protected:
    // The text is moved into a signal made under the fixture's owner, and the caller gets the
    // signal back to submit it and then read what the submit left in it.
    kuv::Signal<std::string> capture_text(std::string text) { return kuv::create_signal(owner, std::move(text)); }

    // Builds a document in memory under a fixed id, without going through the scene or its
    // database. A field that set refuses fails the test by its name, but the document is still
    // returned. EXPECT is used because an ASSERT cannot return from a function with a result.
    Document document(DocumentKind kind, std::map<std::string, std::string> fields) {
        Document made;
        made.id = "0123456789abcdef0123456789abcdef";
        made.kind = kind;
        for (const auto& [name, value] : fields)
            EXPECT_TRUE(made.set("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", name, value).has_value()) << name;
        return made;
    }
};

TEST_F(ItemListTest, TheDetailLineShowsTheDueDateElseTheTagsElseTheFirstLineOfTheNotes) {
    const std::string long_line(130, 'x');
    // 119 letters and two accented ones make 121 characters but 123 bytes in UTF-8. Cut after 120
    // characters, one whole accented letter remains; a cut after 120 bytes would split it in half.
    const std::string accented = std::string(119, 'a') + "\u00e9\u00e9";
    struct Case {
        std::string label;
        DocumentKind kind;
        std::map<std::string, std::string> fields;
        std::string detail;
    };
    // The order of precedence is the due date, then the tags, then the first line of the body. A
    // date before the given day reads as overdue unless the task is done, and the day itself is
    // not yet overdue. A tag counts only with the value 1. The map sorts its keys, so tag:home is
    // set before tag:work in whichever order a case writes them.
    const std::vector<Case> cases = {
        {"past due on an open task", DocumentKind::Task, {{"due", "2025-03-09"}}, "Overdue \u00b7 " + isolated("2025-03-09")},
        {"past due on a done task", DocumentKind::Task, {{"due", "2025-03-09"}, {"done", "1"}}, "Due " + isolated("2025-03-09")},
        {"due today", DocumentKind::Task, {{"due", "2025-03-10"}}, "Due " + isolated("2025-03-10")},
        {"past due on a note", DocumentKind::Note, {{"due", "2025-01-01"}}, "Overdue \u00b7 " + isolated("2025-01-01")},
        {"due wins over tags", DocumentKind::Task, {{"due", "2025-04-01"}, {"tag:home", "1"}}, "Due " + isolated("2025-04-01")},
        {"tags", DocumentKind::Task, {{"tag:work", "1"}, {"tag:home", "1"}, {"body", "notes"}}, "home, work"},
        {"a removed tag", DocumentKind::Task, {{"tag:home", "0"}, {"body", "notes"}}, "notes"},
        {"first line", DocumentKind::Note, {{"body", "first\nsecond"}}, "first"},
        {"carriage return before the line feed", DocumentKind::Note, {{"body", "first\r\nsecond"}}, "first"},
        {"a body that begins with a line feed", DocumentKind::Note, {{"body", "\nsecond"}}, ""},
        {"a long first line", DocumentKind::Note, {{"body", long_line}}, std::string(120, 'x')},
        {"characters, not bytes", DocumentKind::Note, {{"body", accented}}, std::string(119, 'a') + "\u00e9"},
        {"nothing", DocumentKind::Task, {{"title", "Plain"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The day is passed as text, so the expected lines do not depend on a clock.
        EXPECT_EQ(item_row_detail(document(c.kind, c.fields), "2025-03-10"), c.detail);
    }
}

TEST_F(ItemListTest, TheBannerNamesTheDestinationAndCountsItsRows) {
    // The title is blanks only, which the banner later shows as "Untitled list". The list itself
    // is created in the inbox, yet the inbox cases below count two rows: the two tasks alone.
    const std::string list = create_in("inbox", DocumentKind::List, "   ");
    create_in("inbox", DocumentKind::Task, "Buy milk", {{"tag:errands", "1"}});
    create_in("inbox", DocumentKind::Task, "Call Ann");
    struct Case {
        std::optional<std::string> destination;
        std::string search;
        std::string title;
        std::string count;
    };
    // Of the two tasks, "milk" matches only "Buy milk", and the errands tag is on that one as
    // well, so both cases read "One item", a text without a number and so without isolating marks.
    // A search of blanks filters nothing and still counts 2. The missing destination counts like
    // the inbox, while "organize" shares the inbox title but counts 0.
    const std::vector<Case> cases = {
        {"inbox", "", "Inbox", isolated("2") + " items"},
        {"inbox", "milk", "Inbox", "One item"},
        {"inbox", "   ", "Inbox", isolated("2") + " items"},
        {"tag:errands", "", "errands", "One item"},
        {"tag:", "", "", isolated("0") + " items"},
        {list, "", "Untitled list", isolated("0") + " items"},
        {"today", "", "My Day", isolated("0") + " items"},
        {"organize", "", "Inbox", isolated("0") + " items"},
        {std::nullopt, "", "Inbox", isolated("2") + " items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.value_or("<none>") + " / '" + c.search + "'");
        // The scene is shared by the cases, so each one sets both signals; otherwise the "milk"
        // search would still narrow the rows of the cases after it.
        scene->destination.set(Destination::of(c.destination));
        scene->search.set(c.search);
        EXPECT_EQ(column_title(*scene), c.title);
        EXPECT_EQ(item_count_badge(*scene), c.count);
    }
}

TEST_F(ItemListTest, TheEmptyStateSaysWhyAndHowToFillTheView) {
    struct Case {
        std::optional<std::string> destination;
        std::string search;
        std::string text;
        std::string hint;
    };
    // The text depends on the destination and the search, the hint on the destination alone. A
    // search of two blanks is enough to choose "No matching items", although in the banner test a
    // blank search leaves the count as it was. A missing destination gets the general text and not
    // the inbox one.
    const std::vector<Case> cases = {
        {"inbox", "", "Your inbox is clear", "Capture a task above or start a note."},
        {"today", "", "Nothing planned for today", "Add a task here, or add an existing item to My Day."},
        {"trash", "", "No items in this view", "Capture a task above or start a note."},
        {std::nullopt, "", "No items in this view", "Capture a task above or start a note."},
        {"inbox", "  ", "No matching items", "Capture a task above or start a note."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.value_or("<none>") + " / '" + c.search + "'");
        EXPECT_EQ(empty_list_text(Destination::of(c.destination), c.search), c.text);
        EXPECT_EQ(empty_list_hint(Destination::of(c.destination)), c.hint);
    }
}

TEST_F(ItemListTest, ItemColoursFollowTheColourFieldAndFallBackToIris) {
    const std::vector<std::pair<std::string, kuv::Rgba>> cases = {
        {"mint", kuv::Rgba::from_bytes(0x24, 0x87, 0x72)},  {"blue", kuv::Rgba::from_bytes(0x39, 0x79, 0xB8)},
        {"rose", kuv::Rgba::from_bytes(0xC4, 0x59, 0x72)},  {"amber", kuv::Rgba::from_bytes(0xBD, 0x70, 0x1B)},
        {"slate", kuv::Rgba::from_bytes(0x73, 0x83, 0x96)}, {"iris", kuv::Rgba::from_bytes(0x79, 0x65, 0xBE)},
        {"", kuv::Rgba::from_bytes(0x79, 0x65, 0xBE)},
    };
    for (const auto& [name, rgba] : cases) {
        SCOPED_TRACE(name);
        // An empty name stands for a document without any color field, not for a field holding an
        // empty value. That case expects the same bytes as iris.
        const auto fields = name.empty() ? std::map<std::string, std::string>{} : std::map<std::string, std::string>{{"color", name}};
        const kuv::Rgba shown = item_color(document(DocumentKind::Note, fields));
        // Tying the channels compares all four at once, alpha included.
        EXPECT_EQ(std::tie(shown.red, shown.green, shown.blue, shown.alpha),
                  std::tie(rgba.red, rgba.green, rgba.blue, rgba.alpha));
    }
}

TEST_F(ItemListTest, CaptureCreatesATrimmedTaskSelectsItAndClearsTheField) {
    // Starting in a view other than the inbox makes the change of destination visible.
    scene->destination.set(Destination::parse("notes"));
    const auto capture = capture_text("  Buy milk  ");
    quick_capture_submit(capture, *scene);

    EXPECT_EQ(capture.get_untracked(), "");
    EXPECT_EQ(scene->destination.get_untracked().text(), "inbox") << "the notes view cannot show a task";
    const auto selected = scene->selection.get_untracked();
    // An ASSERT, because the next line dereferences the selection.
    ASSERT_TRUE(selected);
    const Document created = held(*selected);
    EXPECT_EQ(created.kind, DocumentKind::Task);
    EXPECT_EQ(created.get("title"), "Buy milk");
    // The stored document must equal the held one as a whole, so a capture that changed only the
    // scene would fail here.
    EXPECT_EQ(stored_documents().at(*selected), created);
}

TEST_F(ItemListTest, ABlankCaptureDoesNothing) {
    const auto capture = capture_text(" \t ");
    quick_capture_submit(capture, *scene);
    // The blanks and the tab stay as typed: the field is cleared by a successful capture only, and
    // a blank one is not reported as an error either.
    EXPECT_EQ(capture.get_untracked(), " \t ");
    EXPECT_TRUE(scene->documents.get_untracked().empty());
    EXPECT_EQ(scene->error.get_untracked(), "");
}

TEST_F(ItemListTest, AFailedCaptureKeepsTheTextAndShowsTheErrorLine) {
    // SQLite now refuses changes to the database, which makes the capture's write fail.
    exec("PRAGMA query_only=1");
    const auto capture = capture_text("Buy milk");
    quick_capture_submit(capture, *scene);
    EXPECT_EQ(capture.get_untracked(), "Buy milk");
    EXPECT_EQ(scene->error.get_untracked(), edit_failed_text);
    EXPECT_TRUE(scene->documents.get_untracked().empty());

    // With writes allowed again, the same signal is submitted without being refilled, so the kept
    // text is enough for a second try. One document at the end shows that the failed try left none
    // behind.
    exec("PRAGMA query_only=0");
    quick_capture_submit(capture, *scene);
    EXPECT_EQ(capture.get_untracked(), "");
    EXPECT_EQ(scene->documents.get_untracked().size(), 1u);
}

// The sort picked is kept in a real preferences file and picked again by the
// planner's next start (each start on a thread of its own, as the preference
// signals are the thread's).
class SortChoiceTest : public ItemListTest {
protected:
    // Must be declared before env, whose initializer reads its path: members are initialised in
    // the order of their declaration and destroyed in reverse.
    kuv::testing::TempDir preferences;
    kuv::testing::ScopedEnv env{{"KUV_PREFS_DIR", preferences.path().string()}, {"KUV_APP_ID", "test.planner"}};

    // The name is the KUV_APP_ID value with ".store" added, so the two must change together.
    std::filesystem::path preferences_file() const { return preferences.path() / "test.planner.store"; }

    // Starts a planner on the fixture's store, lets `use` act on its scene
    // and lets the writes it caused finish.
    template <class Use>
    void start(Use use) {
        kuv::testing::on_fresh_thread([&] {
            const kuv::Owner planner = kuv::create_owner();
            auto loaded = kuv::with_owner(planner, [&] { return Scene::load(store, clock); });
            // A failed ASSERT leaves only this lambda: `use` is skipped, and the test that called
            // start goes on.
            ASSERT_TRUE(loaded) << loaded.error().to_string();
            // Comes before `use`, so that `use` finds the restored sort and the sort it sets is
            // stored.
            keep_sort_choice(*loaded);
            use(*loaded);
            // The effects are drained while their owner still exists, and before the test goes on
            // to read the file or start again.
            kuv::drain_effects();
            kuv::dispose_owner(planner);
        });
    }
};

TEST_F(SortChoiceTest, TheChosenSortIsStoredAndRestoredAtTheNextStart) {
    // No preferences file has been written yet, so the first start shows the default.
    start([](const Scene& scene) {
        EXPECT_EQ(scene.sort.get_untracked(), SortMode::Focus);
        scene.sort.set(SortMode::Due);
    });
    EXPECT_EQ(kuv::testing::file_bytes(preferences_file()), "ostrel.sort=due\n");
    // The second start both reads the stored sort and replaces it, so the third proves that a
    // restored choice can still be changed.
    start([](const Scene& scene) {
        EXPECT_EQ(scene.sort.get_untracked(), SortMode::Due);
        scene.sort.set(SortMode::Title);
    });
    start([](const Scene& scene) { EXPECT_EQ(scene.sort.get_untracked(), SortMode::Title); });
}

TEST_F(SortChoiceTest, AStoredTextNoVersionWroteStartsWithTheFocusSort) {
    // "Due" differs from the stored form "due" only in its capital, so the match is
    // case-sensitive.
    for (const char* text : {"sideways", "", "Due"}) {
        SCOPED_TRACE(text);
        // Opening the file empties it of the former round's text, and the temporary stream closes
        // it at the end of this statement, before the start reads it.
        std::ofstream(preferences_file(), std::ios::binary) << "ostrel.sort=" << text << "\n";
        start([](const Scene& scene) { EXPECT_EQ(scene.sort.get_untracked(), SortMode::Focus); });
    }
}

} // namespace
} // namespace ostrel
