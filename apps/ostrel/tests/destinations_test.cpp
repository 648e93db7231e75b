// Destinations on a real database: which items every smart list, tag, list
// and group shows and counts, the search filter, the three sort orders and
// the titles the views show.
#include "scene_fixture.hpp"

#include <ostrel/navigation/destination.hpp>
#include <ostrel/navigation/destinations.hpp>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

namespace ostrel {
namespace {

using namespace fixtures;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;

// Fills a scene with documents, sets its destination, search and sort, and compares the ids of the
// visible rows with lists written out by hand. Tests about membership ignore the order of the
// rows, tests about sorting do not. The scene keeps its settings from one call to the next, so a
// test sets the sort before it asks for rows, and tests that walk through steps depend on their
// order. Others check that rows read after an edit equal rows derived anew. The last ones check
// titles, list styles and the text form of a destination without any rows.
class DestinationsTest : public SceneTest {
protected:
    // The rows of a destination (with a search text), in order.
    std::vector<std::string> rows_of(const std::string& destination, const std::string& search = "") {
        // Both settings are replaced on every call, so leaving out the search text clears the one
        // from the call before. The sort stays as it was.
        scene->select_destination(Destination::parse(destination));
        scene->search.set(search);
        return visible_ids();
    }
};

TEST_F(DestinationsTest, EveryDestinationShowsAndCountsItsMembers) {
    const std::string list = create_in("inbox", DocumentKind::List, "Errands");
    const std::string group = create_in("inbox", DocumentKind::Group, "Home");
    // Lists and groups are containers, not rows: this one is not expected under trash, nor the
    // live ones under all.
    const std::string trashed_list = create_in("inbox", DocumentKind::List, "Old", {{"trash", "1"}});
    const std::string plain = create_in("inbox", DocumentKind::Task, "Plain task");
    const std::string for_today = create_in("inbox", DocumentKind::Task, "For today", {{"day", "2025-03-10"}});
    const std::string overdue = create_in("inbox", DocumentKind::Note, "Overdue", {{"due", "2025-03-09"}});
    const std::string due_today = create_in("inbox", DocumentKind::Task, "Due today", {{"due", "2025-03-10"}});
    const std::string future = create_in("inbox", DocumentKind::Task, "Future", {{"due", "2025-03-20"}});
    // A day counts for today when it is that very date, so 2025-03-09 stays out. A due date counts
    // up to and including today: 2025-03-09 and 2025-03-10 are in, 2025-03-20 is not.
    const std::string other_day = create_in("inbox", DocumentKind::Task, "Other day", {{"day", "2025-03-09"}});
    const std::string starred = create_in("inbox", DocumentKind::Note, "Starred", {{"star", "1"}});
    const std::string in_list = create_in("inbox", DocumentKind::Task, "In list", {{"parent", list}});
    // A group does not take its items out of the inbox, while a list does: this item is expected
    // under both inbox and its group, the one before it under its list but not in the inbox.
    const std::string under_group = create_in("inbox", DocumentKind::Task, "Under group", {{"parent", group}});
    // Its list is in the trash, so the item falls back to the inbox, and yet the list's own
    // destination still shows it.
    const std::string orphan = create_in("inbox", DocumentKind::Note, "Orphan", {{"parent", trashed_list}});
    // Done outranks the star: starred and all leave this item out, and completed holds it.
    const std::string done = create_in("inbox", DocumentKind::Task, "Done", {{"done", "1"}, {"star", "1"}});
    // Trash outranks both done and an overdue date, so this item is expected under trash and
    // nowhere else.
    const std::string trashed =
        create_in("inbox", DocumentKind::Task, "Trashed", {{"trash", "1"}, {"done", "1"}, {"due", "2025-03-01"}});
    // A tag field set to 0 counts as no tag, which is why tag:work is expected to be empty.
    const std::string tagged = create_in("inbox", DocumentKind::Task, "Tagged", {{"tag:home", "1"}, {"tag:work", "0"}});
    (void)create_in("inbox", DocumentKind::Step, "A step", {{"parent", plain}});
    // A create that failed would show up below as a missing row, so an error in the scene stops
    // the test first.
    ASSERT_EQ(scene->error.get_untracked(), "");

    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"inbox", {plain, for_today, overdue, due_today, future, other_day, starred, under_group, orphan, tagged}},
        {"today", {for_today, overdue, due_today}},
        {"planned", {overdue, due_today, future}},
        {"starred", {starred}},
        {"all", {plain, for_today, overdue, due_today, future, other_day, starred, in_list, under_group, orphan, tagged}},
        {"notes", {overdue, starred, orphan}},
        {"completed", {done}},
        {"trash", {trashed}},
        {"tag:home", {tagged}},
        {"tag:work", {}},
        {list, {in_list}},
        {group, {under_group}},
        {trashed_list, {orphan}},
        {"organize", {}},
    };
    for (const auto& [destination, members] : expected) {
        SCOPED_TRACE(destination);
        EXPECT_THAT(rows_of(destination), UnorderedElementsAreArray(members));
        // The count comes from a separate call and has to agree with the rows. The search is empty
        // here, so both cover the same members.
        EXPECT_EQ(destination_count(*scene, destination), members.size());
    }
}

TEST_F(DestinationsTest, SearchFindsTitlesNotesAndTagsWithinTheDestination) {
    const std::string title = create_in("inbox", DocumentKind::Task, "Buy milk");
    const std::string body = create_in("inbox", DocumentKind::Note, "Shopping", {{"body", "Oat MiLk and bread"}});
    const std::string tag = create_in("inbox", DocumentKind::Task, "Errand", {{"tag:milk", "1"}});
    const std::string bread = create_in("inbox", DocumentKind::Task, "Bread");
    const std::string accented = create_in("inbox", DocumentKind::Note, "Réunion ÉCOLE");
    const std::string trashed = create_in("inbox", DocumentKind::Task, "Milk gone off", {{"trash", "1"}});

    // A needle is trimmed and folded, then looked up as a substring: "  MILK  " becomes milk and
    // matches a title, the notes of another item and the tag of a third. It may cross a word
    // boundary, as "LK AND" does in "Oat MiLk and bread", but a full stop that the text lacks
    // makes it fail. A needle of blanks filters nothing, and a leading no-break space is trimmed
    // like a plain one.
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> cases = {
        {"all", "  MILK  ", {title, body, tag}},
        {"all", " \t ", {title, body, tag, bread, accented}},
        {"all", "", {title, body, tag, bread, accented}},
        {"all", "oat milk", {body}},
        {"all", "LK AND", {body}},
        // KELVIN SIGN folds to an ASCII k, which the notes hold.
        {"all", "mil\u212A and", {body}},
        {"all", "k and bread", {body}},
        {"all", "k and bread.", {}},
        {"all", "m\u00EFlk", {}},
        {"all", "bread", {body, bread}},
        {"all", "\u00A0école", {accented}},
        {"all", "xyz", {}},
        {"notes", "milk", {body}},
        {"trash", "MILK", {trashed}},
        {"completed", "milk", {}},
    };
    for (const auto& [destination, search, found] : cases) {
        SCOPED_TRACE(destination + " / \"" + search + "\"");
        EXPECT_THAT(rows_of(destination, search), UnorderedElementsAreArray(found));
    }
}

// Canonically equivalent texts match: "é" typed as one character finds it
// stored as "e" and a combining accent, in titles and notes, and the other
// way round. Accents still count: "cafe" does not find "café".
TEST_F(DestinationsTest, SearchMatchesCanonicallyEquivalentText) {
    const std::string decomposed = create_in("inbox", DocumentKind::Task, "Café au lait");
    const std::string composed = create_in("inbox", DocumentKind::Note, "Menu", {{"body", "CRÈME BRÛLÉE"}});
    const std::string plain = create_in("inbox", DocumentKind::Task, "Cafe visit");

    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"café", {decomposed}},
        {" CAFÉ ", {decomposed}},
        {"Café", {decomposed}},
        {"crème brûlée", {composed}},
        {"cafe", {plain}},
    };
    for (const auto& [search, found] : cases) {
        SCOPED_TRACE("\"" + search + "\"");
        EXPECT_THAT(rows_of("all", search), UnorderedElementsAreArray(found));
    }
}

TEST_F(DestinationsTest, TypingLetterByLetterAgreesWithASearchFromScratch) {
    const std::string milk = create_in("inbox", DocumentKind::Task, "Buy milk");
    const std::string mild = create_in("inbox", DocumentKind::Note, "Mild salsa");
    const std::string mint = create_in("inbox", DocumentKind::Task, "Mint", {{"tag:fresh", "1"}});
    const std::string lemon = create_in("inbox", DocumentKind::Note, "Lemon", {{"body", "Milk-free"}});
    // Each step either narrows the last rows or derives them afresh; either
    // way the rows are what a search from scratch finds, in title order.
    const std::vector<std::tuple<std::string, std::function<void()>, std::vector<std::string>>> steps = {
        {"m", [&] { scene->search.set("m"); }, {milk, lemon, mild, mint}},
        {"mi", [&] { scene->search.set("mi"); }, {milk, lemon, mild, mint}},
        {"mil", [&] { scene->search.set("mil"); }, {milk, lemon, mild}},
        {"milk", [&] { scene->search.set("milk"); }, {milk, lemon}},
        {"an edit between letters", [&] { scene->edit_field(milk, "title", "Buy cream"); }, {lemon}},
        {"milk-", [&] { scene->search.set("milk-"); }, {lemon}},
        {"back to mil", [&] { scene->search.set("mil"); }, {lemon, mild}},
        {"the same needle typed again", [&] { scene->search.set(" MIL "); }, {lemon, mild}},
        {"a needle inside the last", [&] { scene->search.set("mild"); }, {mild}},
        {"another sort", [&] { scene->sort.set(SortMode::Due); }, {mild}},
        {"cleared", [&] { scene->search.set(""); }, {milk, lemon, mild, mint}},
    };
    // Set before the first step, since the expected rows are in title order. After the later
    // change to Due none of the items has a date, so the title decides again.
    scene->sort.set(SortMode::Title);
    for (const auto& [label, step, rows] : steps) {
        SCOPED_TRACE(label);
        // Each step starts from the state the one before left behind. Going back from "milk-" to
        // "mil" must bring back "Mild salsa", which the longer needles had dropped, so narrowing
        // the last rows would not be enough there.
        step();
        EXPECT_THAT(visible_ids(), ElementsAreArray(rows));
    }
}

TEST_F(DestinationsTest, RowsShareTheHeldDocumentsAndAnEditReplacesOnlyItsOwn) {
    const std::string alpha = create_in("inbox", DocumentKind::Task, "Alpha");
    const std::string beta = create_in("inbox", DocumentKind::Task, "Beta");
    scene->sort.set(SortMode::Title);
    const std::vector<DocumentRef> before = scene->visible_items();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(scene->visible_items(), before);

    // "Alpha two" still sorts before "Beta", so index 0 is the edited item and index 1 the
    // untouched one in both reads.
    scene->edit_field(alpha, "title", "Alpha two");
    const std::vector<DocumentRef> after = scene->visible_items();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(*after[0], held(alpha));
    // A row still showing the old version keeps it as it was.
    EXPECT_EQ(before[0]->get("title"), "Alpha");
    EXPECT_EQ(before[1]->id, beta);
}

TEST_F(DestinationsTest, TheThreeSortOrders) {
    const std::string important_dated = create_in("inbox", DocumentKind::Task, "Pay rent", {{"star", "1"}, {"due", "2026-03-01"}});
    const std::string important = create_in("inbox", DocumentKind::Task, "Call mom", {{"star", "1"}});
    const std::string dated = create_in("inbox", DocumentKind::Task, "Buy stamps", {{"due", "2026-02-01"}});
    const std::string plain = create_in("inbox", DocumentKind::Task, "answer mail");
    // Blank titles sort as the titles shown for them, "Untitled task" and "Untitled note". That
    // puts both behind "Pay rent", the note before the task; compared as stored they would come
    // first.
    const std::string untitled_task = create_in("inbox", DocumentKind::Task, "   ");
    const std::string untitled_note = create_in("inbox", DocumentKind::Note, "");

    // Focus puts starred items first, then dated before undated, then goes by title: "Pay rent"
    // comes before "Call mom" because of its date. Due ignores the star and takes the earliest
    // date first, 2026-02-01 before 2026-03-01, with undated items behind them by title. Title
    // ignores star and date and folds case, since by raw bytes "Buy stamps" would precede "answer
    // mail".
    const std::vector<std::tuple<std::string, SortMode, std::vector<std::string>>> cases = {
        {"focus", SortMode::Focus, {important_dated, important, dated, plain, untitled_note, untitled_task}},
        {"due", SortMode::Due, {dated, important_dated, plain, important, untitled_note, untitled_task}},
        {"title", SortMode::Title, {plain, dated, important, important_dated, untitled_note, untitled_task}},
        {"unknown value sorts like due", static_cast<SortMode>(7),
         {dated, important_dated, plain, important, untitled_note, untitled_task}},
    };
    for (const auto& [label, mode, order] : cases) {
        SCOPED_TRACE(label);
        scene->sort.set(mode);
        EXPECT_THAT(rows_of("inbox"), ElementsAreArray(order));
    }
}

// Titles of ASCII alone and other titles sort together by their folded
// bytes: an upper-case ASCII letter sorts as its lower case against a
// folded accented title ("Quince" after "pâté", "PEAR" before it), and a
// prefix first.
TEST_F(DestinationsTest, TitleOrderComparesFoldedTitlesWhateverTheirScript) {
    const std::vector<std::pair<std::string, std::string>> titles = {
        {"zebra", "Zebra"},       {"eclair", "Éclair"},     {"split", "BANANA split"}, {"band", "bänd"},
        {"banana", "Banana"},     {"ba", "Ba"},                  {"bread", "baNANA bread"}, {"apple", "apple"},
        {"quince", "Quince"},     {"pate", "pâté"},
    };
    std::map<std::string, std::string> ids;
    for (const auto& [name, title] : titles) ids[name] = create_in("inbox", DocumentKind::Task, title);
    // Folded, "BANANA split" follows "baNANA bread" because s comes after b. In UTF-8 an accented
    // letter starts with a byte above the ASCII letters, so "bänd" comes after the banana titles
    // and "Éclair" even after "Zebra".
    const std::vector<std::string> order = {"apple", "ba", "banana", "bread", "split", "band", "pate", "quince", "zebra", "eclair"};
    std::vector<std::string> expected;
    for (const std::string& name : order) expected.push_back(ids.at(name));
    scene->sort.set(SortMode::Title);
    EXPECT_THAT(rows_of("inbox"), ElementsAreArray(expected));
    // An item captured later takes its place among them.
    const std::string pear = create_in("inbox", DocumentKind::Task, "PEAR");
    // Folded, "PEAR" has a plain e where "pâté" has the higher first byte of â, so it goes right
    // before that title. The rows have been read once by now, so this also covers an item added to
    // an order that already exists.
    expected.insert(std::ranges::find(expected, ids.at("pate")), pear);
    EXPECT_THAT(rows_of("inbox"), ElementsAreArray(expected));
}

// A needle of one letter, digit or space is answered by the bytes a title
// holds; one of another byte, which may share its mark with others, by the
// text itself.
TEST_F(DestinationsTest, ANeedleOfOneByteFindsOnlyTheTitlesHoldingIt) {
    const std::string exclaimed = create_in("inbox", DocumentKind::Task, "Wow!");
    const std::string listed = create_in("inbox", DocumentKind::Task, "One; two");
    const std::string dashed = create_in("inbox", DocumentKind::Note, "Plain", {{"body", "sugar-free"}});
    const std::string accented = create_in("inbox", DocumentKind::Task, "Café 2");

    // The letter w is in "Wow!" and in "One; two", and the dash is found in notes, not in a title.
    // An accented letter takes more than one byte in UTF-8; "È" folds to è, which must not match
    // the é of "Café 2".
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"!", {exclaimed}}, {";", {listed}}, {"-", {dashed}}, {"w", {exclaimed, listed}},
        {"2", {accented}},  {"é", {accented}}, {"È", {}},   {"?", {}},
    };
    for (const auto& [search, found] : cases) {
        SCOPED_TRACE("\"" + search + "\"");
        EXPECT_THAT(rows_of("all", search), UnorderedElementsAreArray(found));
    }
}

TEST_F(DestinationsTest, EqualKeysKeepTheOrderOfTheIds) {
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(create_in("inbox", DocumentKind::Task, "Same", {{"due", "2026-01-01"}}));
    // The items have the same title, date and star, so the id alone decides in each sort order.
    // Sorting here keeps the expectation independent of the order in which the ids were handed
    // out.
    std::ranges::sort(ids);
    for (SortMode mode : {SortMode::Focus, SortMode::Title, SortMode::Due}) {
        SCOPED_TRACE(static_cast<int>(mode));
        scene->sort.set(mode);
        EXPECT_THAT(rows_of("inbox"), ElementsAreArray(ids));
    }
}

TEST_F(DestinationsTest, TheRowsFollowEveryInputTheyRead) {
    const std::string first = create_in("inbox", DocumentKind::Task, "b first", {{"star", "1"}});
    const std::string second = create_in("inbox", DocumentKind::Task, "a second");
    auto rows = std::make_shared<std::vector<std::string>>();
    (void)count_runs([view = *scene, rows] {
        // Reading visible_items() inside the effect is what ties it to its inputs. Each rerun
        // rebuilds the list, so the old ids are cleared first.
        rows->clear();
        for (const DocumentRef& row : view.visible_items()) rows->push_back(row->id);
    });
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"sort", [&] { scene->sort.set(SortMode::Title); }},
        {"search", [&] { scene->search.set("first"); }},
        {"destination", [&] { scene->select_destination(Destination::parse("starred")); }},
        {"documents", [&] { scene->edit_field(first, "star", "0"); }},
    };
    // One entry for each change, in the same order, and the changes add up: by title "a second"
    // leads, the search leaves "b first", which is starred and so stays, and losing its star
    // empties the rows.
    const std::vector<std::vector<std::string>> expected = {{second, first}, {first}, {first}, {}};
    EXPECT_EQ(*rows, (std::vector<std::string>{first, second}));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(changes[i].first);
        changes[i].second();
        kuv::drain_effects();
        EXPECT_EQ(*rows, expected[i]);
    }
}

TEST_F(DestinationsTest, AChangeOfOneItemAgreesWithAFullDerivation) {
    const std::string walk = create_in("inbox", DocumentKind::Task, "Walk dog");
    const std::string ideas = create_in("inbox", DocumentKind::Note, "Ideas", {{"star", "1"}});
    const std::string rent = create_in("inbox", DocumentKind::Task, "Rent", {{"due", "2025-03-10"}});
    // Filled by the step that creates the list and read by later steps through the reference
    // capture, so those steps cannot be moved before it or run alone.
    std::string errands;
    (void)visible_ids();
    (void)scene->smart_list_counts.get();
    // Each change is one put; the last one comes from another device.
    const std::vector<std::tuple<std::string, std::function<void()>, bool>> changes = {
        {"a new task", [&] { (void)scene->create(DocumentKind::Task, "Buy bread", ""); }, true},
        {"a title that moves the row", [&] { scene->edit_field(walk, "title", "Alpha walk"); }, true},
        {"importance", [&] { scene->edit_field(walk, "star", "1"); }, true},
        {"a due date", [&] { scene->edit_field(walk, "due", "2025-03-09"); }, true},
        {"trashed", [&] { scene->edit_field(ideas, "trash", "1"); }, true},
        {"restored", [&] { scene->edit_field(ideas, "trash", "0"); }, true},
        {"done", [&] { scene->edit_field(rent, "done", "1"); }, true},
        {"a new list", [&] { errands = scene->create(DocumentKind::List, "Errands", "").value_or(""); }, true},
        {"moved into the list", [&] { scene->edit_field(walk, "parent", errands); }, false},
        {"the list trashed", [&] { scene->edit_field(errands, "trash", "1"); }, true},
        {"a step", [&] { (void)scene->create(DocumentKind::Step, "First", walk); }, true},
        {"another device's version",
         [&] {
             // A copy of the held item is edited under the other actor and put back whole, so this
             // change takes a different path from the ones made with edit_field.
             Document merged = held(ideas);
             ASSERT_TRUE(merged.set(actor_b, "title", "Zeal").has_value());
             scene->put_document(merged);
         },
         true},
    };
    for (const auto& [label, change, walk_shown] : changes) {
        SCOPED_TRACE(label);
        change();
        ASSERT_EQ(scene->error.get_untracked(), "");
        // Rows and counts are taken before the sort is touched, because the switch below would
        // replace the rows under test with fresh ones.
        const std::vector<std::string> rows = visible_ids();
        const std::vector<std::size_t> counts = scene->smart_list_counts.get();
        // The one step with false moves the item into a live list. Once that list is in the trash,
        // the item is back among the rows.
        EXPECT_EQ(std::ranges::count(rows, walk), walk_shown ? 1 : 0);
        // Another order and back derives the rows from scratch.
        scene->sort.set(SortMode::Title);
        (void)visible_ids();
        scene->sort.set(SortMode::Focus);
        EXPECT_EQ(rows, visible_ids());
        ASSERT_EQ(counts.size(), smart_list_count);
        for (std::size_t position = 0; position < smart_list_count; ++position)
            EXPECT_EQ(counts[position], destination_count(*scene, smart_list_destination(position)))
                << smart_list_destination(position);
    }
}

TEST_F(SceneTest, DisplayTitlesKeepTheStoredTitleOrNameTheKind) {
    // A title counts as blank when it holds nothing but white space, including the no-break space
    // U+00A0 and the ideographic space U+3000. Any other title is shown as stored: "  padded  "
    // keeps its spaces.
    const std::vector<std::tuple<DocumentKind, std::string, std::string>> cases = {
        {DocumentKind::Task, "", "Untitled task"},
        {DocumentKind::Note, " \t\n", "Untitled note"},
        {DocumentKind::List, "\u00A0\u3000", "Untitled list"},
        {DocumentKind::Group, "", "Untitled group"},
        {DocumentKind::Step, " ", "Untitled step"},
        {DocumentKind::Task, "  padded  ", "  padded  "},
        {DocumentKind::Note, "Notes", "Notes"},
    };
    for (const auto& [kind, title, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(display_title(titled(kind, title)), shown);
    }
}

TEST_F(SceneTest, SmartListsHaveTheirPlaceLabelIconAndTint) {
    struct Expected {
        std::string destination, label, icon;
        std::uint8_t red, green, blue;
    };
    // The index of a row here is the position passed to smart_list_destination(), so the order of
    // the table matters as much as its values.
    const std::vector<Expected> table = {
        {"inbox", "Inbox", "inbox", 121, 101, 190},        {"today", "My Day", "sun", 189, 112, 27},
        {"planned", "Scheduled", "calendar", 196, 89, 114}, {"starred", "Important", "star", 189, 112, 27},
        {"all", "All open items", "stack", 57, 121, 184},   {"notes", "Notes", "kind_note", 36, 135, 114},
        {"completed", "Completed", "kind_todo", 36, 135, 114}, {"trash", "Trash", "trash_bin", 115, 131, 150},
    };
    for (std::size_t position = 0; position < table.size(); ++position) {
        const Expected& row = table[position];
        SCOPED_TRACE(row.destination);
        EXPECT_EQ(smart_list_destination(position), row.destination);
        const SmartListStyle style = smart_list_style(row.destination);
        EXPECT_EQ(style.label, row.label);
        EXPECT_EQ(style.icon, row.icon);
        EXPECT_EQ(style.tint, kuv::Rgba::from_bytes(row.red, row.green, row.blue));
    }
    // A position one past the last falls back to the inbox, and so does the style of a destination
    // that is no smart list, as the loop below checks.
    EXPECT_EQ(smart_list_destination(smart_list_count), "inbox");
    for (const std::string other : {"tag:home", "organize", "Inbox", ""}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(smart_list_style(other).icon, "inbox");
        EXPECT_EQ(smart_list_style(other).label, "Inbox");
    }
}

// The text forms the signal, the sidebar and automation use read as the
// value and back unchanged; any text that names nothing else is an id.
TEST(DestinationTest, TextFormsReadAsTheirValueAndBack) {
    struct Case {
        std::string_view text;
        Destination value;
    };
    // Names are matched by exact case, so "Inbox" is read as a container id. "tag:" alone is still
    // a tag, with an empty name, and the empty text stands for the default value.
    const std::vector<Case> cases = {
        {"inbox", Destination::smart(SmartList::Inbox)},
        {"today", Destination::smart(SmartList::Today)},
        {"planned", Destination::smart(SmartList::Planned)},
        {"starred", Destination::smart(SmartList::Starred)},
        {"all", Destination::smart(SmartList::All)},
        {"notes", Destination::smart(SmartList::Notes)},
        {"completed", Destination::smart(SmartList::Completed)},
        {"trash", Destination::smart(SmartList::Trash)},
        {"organize", Destination::page(Page::Organize)},
        {"servers", Destination::page(Page::Servers)},
        {"settings", Destination::page(Page::Settings)},
        {"tag:home", Destination::tag("home")},
        {"tag:", Destination::tag("")},
        {"0123456789abcdef0123456789abcdef", Destination::container("0123456789abcdef0123456789abcdef")},
        {"Inbox", Destination::container("Inbox")},
        {"", Destination()},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.text));
        EXPECT_EQ(Destination::parse(entry.text), entry.value);
        EXPECT_EQ(entry.value.text(), entry.text);
    }
    EXPECT_EQ(Destination::of(std::nullopt), Destination());
    EXPECT_EQ(Destination::tag("home").tag_name(), "home");
    // The field name is the key a document holds for the tag, as in the items created with
    // "tag:home" above.
    EXPECT_EQ(Destination::tag("home").tag_field(), "tag:home");
    EXPECT_EQ(Destination::smart(SmartList::Inbox).container_id(), "");
    EXPECT_FALSE(Destination::page(Page::Servers).shows_items());
    EXPECT_FALSE(Destination::smart(SmartList::Trash).takes_captures());
    EXPECT_FALSE(Destination::smart(SmartList::Completed).takes_captures());
    // The default destination has an empty text and yet takes captures, unlike the trash and the
    // completed list.
    EXPECT_TRUE(Destination().takes_captures());
}

} // namespace
} // namespace ostrel
