/*
 * Drives a scene through loading, capturing, editing, taking in documents from elsewhere and
 * changing destination, then opens one the way the program does, from environment variables. Most
 * checks read signals untracked and compare two things: the copy the scene holds and the document
 * a new connection reads back from the file. Where notifications matter, an effect's runs are
 * counted, and the count is read only after pending effects have been drained. The tests on
 * SceneTest share its store, owner and hand-moved clock. Those on OpenPlannerStore have their own
 * owner and temporary directory.
 */
#include "large_documents.hpp"
#include "scene_fixture.hpp"

#include <ostrel/navigation/destinations.hpp>

#include <kuv/spec/calendar.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <charconv>
#include <fstream>

namespace ostrel {
namespace {

using namespace fixtures;
using ::testing::ElementsAre;
using ::testing::Pair;

using Fields = std::map<std::string, std::string>;

// Every field of the document with its winning value.
Fields fields_of(const Document& document) {
    Fields fields;
    // The result is a plain map, so comparing it with a literal one fails on an extra field as
    // well as on a missing or different one.
    for (const auto& [name, _] : document.fields) fields[name.text()] = document.get(name);
    return fields;
}

TEST_F(SceneTest, LoadHoldsTheStoredDocumentsAndServersAndStartsOnTheInbox) {
    const Document task = create(DocumentKind::Task, {{"title", "Stored task"}});
    const Document list = create(DocumentKind::List, {{"title", "Stored list"}});
    // The servers are stored with b before a and expected with a before b, so insertion order
    // would not pass.
    ASSERT_TRUE(with_driver([](auto& driver) { return set_server(driver, "https://b.example/dav", "bo"); }));
    ASSERT_TRUE(with_driver([](auto& driver) { return set_server(driver, "https://a.example/dav", "al"); }));
    // SetUp loaded its scene before these rows were written, so only a second load can hold them.
    load_scene();

    EXPECT_EQ(scene->owner, owner);
    EXPECT_EQ(scene->store.get_untracked()->actor, store.actor);
    EXPECT_EQ(held_documents(), (Documents{{task.id, task}, {list.id, list}}));
    EXPECT_EQ(scene->destination.get_untracked().text(), "inbox");
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt);
    EXPECT_EQ(scene->search.get_untracked(), "");
    EXPECT_EQ(scene->error.get_untracked(), "");
    EXPECT_TRUE(scene->unreadable.get_untracked().empty());
    // The day comes from the fixture's clock, set to 9:00 on 2025-03-10, and not from the
    // machine's.
    EXPECT_EQ(scene->today.get_untracked(), "2025-03-10");
    EXPECT_THAT(scene->servers.get_untracked(),
                ElementsAre(Pair("https://a.example/dav", "al"), Pair("https://b.example/dav", "bo")));
    EXPECT_FALSE(scene->syncing.get_untracked());
    EXPECT_TRUE(scene->credentials.get_untracked().empty());
    EXPECT_FALSE(scene->sync_wanted.get_untracked());
    EXPECT_EQ(scene->sync_status.get_untracked(), "");
    EXPECT_EQ(scene->sort.get_untracked(), SortMode::Focus);
}

TEST_F(SceneTest, UnreadableRowsLeaveTheRestLoadedAndAreNamed) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Water the plants");
    const std::string corrupt = device(200), too_long = device(201);
    // The doubled brace is fmt's escape for a single one, so the stored text is {not json, which
    // does not parse.
    exec(fmt::format("INSERT INTO planner_document VALUES('{}', '{{not json')", corrupt));
    // The space after the closing brace adds one byte and leaves the JSON valid, so this row fails
    // for its length and not for its syntax.
    exec(fmt::format("INSERT INTO planner_document VALUES('{}', '{} ')", too_long,
                     *note_of_text_size(max_json_bytes, too_long).to_json()));
    // Reads the raw rows past the document parser, so the same query before the load and after the
    // refused edit shows whether their bytes changed.
    const auto unreadable_rows = [&] {
        return rows(fmt::format("SELECT id, json FROM planner_document WHERE id IN ('{}','{}') ORDER BY id", corrupt, too_long));
    };
    const auto before = unreadable_rows();
    load_scene();

    EXPECT_EQ(held_documents(), (Documents{{task, held(task)}}));
    auto unreadable = scene->unreadable.get_untracked();
    // The test does not depend on the order in which unreadable ids are reported. Sorting a copy
    // makes the comparison stable, with device(200) ahead of device(201).
    std::ranges::sort(unreadable);
    EXPECT_EQ(unreadable, (std::vector<std::string>{corrupt, too_long}));

    scene->edit_field(corrupt, "title", "Mended");
    EXPECT_EQ(scene->error.get_untracked(), edit_failed_text) << "an unreadable row is never overwritten";
    // A successful edit also clears the message left by the refused one, so the error signal
    // describes the latest attempt.
    scene->edit_field(task, "title", "Water the ferns");
    EXPECT_EQ(scene->error.get_untracked(), "") << "the rest of the planner works on";
    EXPECT_EQ(unreadable_rows(), before);
}

TEST_F(SceneTest, TheSignalsLiveAsLongAsTheOwner) {
    // A copied scene refers to the same signals as the original and does not keep them alive: once
    // the owner is gone, try_with answers false instead of running its callback. TearDown disposes
    // the same owner again, so a second disposal must stay harmless.
    const Scene copy = *scene;
    kuv::dispose_owner(owner);
    EXPECT_FALSE(copy.error.try_with([](const std::string&) {}));
    EXPECT_FALSE(copy.documents.try_with([](const SharedDocuments&) {}));
}

struct CaptureCase {
    std::string label;
    std::optional<std::string> destination; // "<list>", "<group>" and "<trashed list>" stand for those ids
    DocumentKind kind;
    Fields implied; // fields beside "title"; "<list>" stands for the list id
    // Equals the starting destination when that view can list the new item, and is "inbox" when it
    // cannot.
    std::string shown_after;
};

// A capture takes from the destination the fields that make the item belong there. If the item
// would still not be listed, the view moves to the inbox. A note captured in "notes" stays there,
// while a task captured there gets no extra field and is shown in the inbox. A group or a trashed
// list gives no parent, so its items land in the inbox too.
TEST_F(SceneTest, CreateItemPlacesTheItemByTheDestinationAndSelectsIt) {
    const std::string list = create_in(std::nullopt, DocumentKind::List, "Errands");
    const std::string group = create_in(std::nullopt, DocumentKind::Group, "Home");
    const std::string trashed_list = create_in(std::nullopt, DocumentKind::List, "Old", {{"trash", "1"}});
    // Ids are made at run time, so the table uses placeholders. Other text, such as "inbox" or
    // "tag:home", passes through unchanged, which lets the same function serve destinations and
    // field values.
    auto resolve = [&](const std::string& text) {
        if (text == "<list>") return list;
        if (text == "<group>") return group;
        if (text == "<trashed list>") return trashed_list;
        return text;
    };
    const std::vector<CaptureCase> cases = {
        {"inbox", "inbox", DocumentKind::Task, {}, "inbox"},
        {"my day", "today", DocumentKind::Task, {{"day", "2025-03-10"}}, "today"},
        {"scheduled", "planned", DocumentKind::Note, {{"due", "2025-03-10"}}, "planned"},
        {"important", "starred", DocumentKind::Task, {{"star", "1"}}, "starred"},
        {"all", "all", DocumentKind::Note, {}, "all"},
        {"note in notes", "notes", DocumentKind::Note, {}, "notes"},
        {"task in notes", "notes", DocumentKind::Task, {}, "inbox"},
        {"completed", "completed", DocumentKind::Task, {}, "inbox"},
        {"trash", "trash", DocumentKind::Task, {}, "inbox"},
        {"organise page", "organize", DocumentKind::Task, {}, "inbox"},
        {"servers page", "servers", DocumentKind::Note, {}, "inbox"},
        {"settings page", "settings", DocumentKind::Task, {}, "inbox"},
        {"no destination", std::nullopt, DocumentKind::Task, {}, "inbox"},
        {"list", "<list>", DocumentKind::Task, {{"parent", "<list>"}}, "<list>"},
        {"group", "<group>", DocumentKind::Task, {}, "inbox"},
        {"trashed list", "<trashed list>", DocumentKind::Note, {}, "inbox"},
        {"tag view", "tag:home", DocumentKind::Task, {{"tag:home", "1"}}, "tag:home"},
        {"no tag without the prefix", "tagged", DocumentKind::Task, {}, "inbox"},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.label);
        scene->destination.set(c.destination ? Destination::parse(resolve(*c.destination)) : Destination());
        // Left non-empty on purpose, so the check below sees the capture clear it. A remaining
        // search could also hide the new row.
        scene->search.set("milk");
        scene->create_item(c.kind, "Buy milk");

        ASSERT_EQ(scene->error.get_untracked(), "");
        const std::optional<std::string> id = scene->selection.get_untracked();
        ASSERT_TRUE(id);
        const Document created = held(*id);
        EXPECT_EQ(created.kind, c.kind);
        // The whole field map is compared. For "my day" it must be exactly title "Buy milk" and
        // day "2025-03-10", so a stray field fails the case.
        Fields expected{{"title", "Buy milk"}};
        for (const auto& [name, value] : c.implied) expected[name] = resolve(value);
        EXPECT_EQ(fields_of(created), expected);
        EXPECT_EQ(scene->destination.get_untracked().text(), resolve(c.shown_after));
        EXPECT_EQ(scene->search.get_untracked(), "");
        EXPECT_TRUE(scene->sync_wanted.get_untracked());
        EXPECT_EQ(stored_documents().at(*id), created);
        // The item is a row of the view it is shown in.
        EXPECT_THAT(visible_ids(), ::testing::Contains(*id));
    }
}

TEST_F(SceneTest, CreateGivesAStepItsCreationTimeAndNoFieldOfTheDestination) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Paint the fence");
    scene->destination.set(Destination::parse("today"));
    // The creation time follows the real clock and not the fixture's manual one, so it is
    // bracketed between two readings instead of compared with a fixed value.
    const std::int64_t before = kuv::unix_now_millis();
    const auto step = scene->create(DocumentKind::Step, "Buy paint", task);
    const std::int64_t after = kuv::unix_now_millis();
    ASSERT_TRUE(step);

    const Fields fields = fields_of(held(*step));
    // Exactly title, parent and created: the "day" field that a capture under "today" would add
    // must be absent from a step.
    EXPECT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields.at("title"), "Buy paint");
    EXPECT_EQ(fields.at("parent"), task);
    // from_chars leaves its target unchanged when nothing parses, so text that is not a number
    // stays at -1 and fails the lower bound.
    std::int64_t created = -1;
    const std::string& text = fields.at("created");
    std::from_chars(text.data(), text.data() + text.size(), created);
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);
    // Creating answers the id and changes neither the view nor the selection.
    EXPECT_EQ(scene->destination.get_untracked().text(), "today");
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt);
}

TEST_F(SceneTest, EditFieldStoresTheFieldAndReplacesTheHeldCopy) {
    const std::string id = create_in("inbox", DocumentKind::Task, "Draft");
    // Cleared first, so that a true value afterwards can only come from the edit.
    scene->sync_wanted.set(false);
    // The effect keeps its own copy of the scene because TearDown empties the optional before the
    // owner disposes the effect. The expected count of 2 is one run at creation and one for the
    // edit.
    const auto rows = count_runs([view = *scene] { (void)view.visible_items(); });

    scene->edit_field(id, "title", "Final");
    kuv::drain_effects();
    EXPECT_EQ(held(id).get("title"), "Final");
    EXPECT_EQ(stored_documents().at(id), held(id));
    EXPECT_TRUE(scene->sync_wanted.get_untracked());
    EXPECT_EQ(*rows, 2);
}

// A title is stored as one line without control characters, however it
// came: pasted into the editor, captured, or made for a step. Nothing of
// its words is dropped: line breaks and tabs stand between them as spaces.
TEST_F(SceneTest, TitlesAreStoredAsOneLineWithoutControlCharacters) {
    const std::string id = create_in("inbox", DocumentKind::Task, "Draft");
    struct Case {
        const char* name;
        std::string typed;
        std::string stored;
    };
    // A run of breaks becomes one space, so three newlines give "Plan the trip". In the control
    // case the tab becomes a space, bell, escape and delete vanish, and U+0085 counts as a line
    // break, which leaves the trailing space; "[31m" is ordinary text and stays. The literal is
    // split after \x07 because the following c would otherwise be read as another hex digit. The
    // last case shows that outer and doubled spaces and directional isolates are kept.
    const std::vector<Case> cases = {
        {"lines", "Buy milk\n- 2 litres\n- oat", "Buy milk - 2 litres - oat"},
        {"a carriage return", "Call Ann\r\nabout Friday", "Call Ann about Friday"},
        {"a blank line", "Plan\n\n\nthe trip", "Plan the trip"},
        {"a line separator", "One\u2028Two", "One Two"},
        {"lines and tabs", "AA\nBB\tCC", "AA BB CC"},
        {"bell, escape and delete", "a\tb\x07" "c\x1b[31md\x7f\u0085", "a bc[31md "},
        {"nothing else changes", "  Caf\u00E9 \u2068\u05D0\u2069  ", "  Caf\u00E9 \u2068\u05D0\u2069  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->edit_field(id, "title", c.typed);
        EXPECT_EQ(stored_documents().at(id).get("title"), c.stored);
        // Creation must clean the title in the same way as editing, so each text goes through both
        // paths.
        const auto created = scene->create(DocumentKind::Step, c.typed, id);
        ASSERT_TRUE(created);
        EXPECT_EQ(stored_documents().at(*created).get("title"), c.stored);
    }
    scene->edit_field(id, "body", "Line one\nLine\ttwo");
    EXPECT_EQ(held(id).get("body"), "Line one\nLine\ttwo") << "the notes keep their lines";
}

TEST_F(SceneTest, PutDocumentNotifiesOnlyWhenTheDocumentDiffers) {
    const std::string id = create_in("inbox", DocumentKind::Task, "Same");
    const auto runs = count_runs([view = *scene] { (void)view.documents.get(); });

    // Putting back an equal document must not notify, so the count stays at the effect's first
    // run.
    scene->put_document(held(id));
    kuv::drain_effects();
    EXPECT_EQ(*runs, 1);

    Document merged = held(id);
    (void)merged.set(actor_b, "title", "From another device");
    // Checks the setup: if the other device's value did not win over the held title, the put below
    // would not show a visible change.
    ASSERT_EQ(merged.get("title"), "From another device");
    scene->put_document(merged);
    kuv::drain_effects();
    EXPECT_EQ(*runs, 2);
    EXPECT_EQ(held(id), merged);

    // This id is not held yet, so the put has to insert it, and that notifies as a replacement
    // does.
    Document arriving = titled(DocumentKind::Note, "New from sync", other_id);
    scene->put_document(arriving);
    kuv::drain_effects();
    EXPECT_EQ(*runs, 3);
    EXPECT_EQ(held(other_id), arriving);
}

TEST_F(SceneTest, ToggleDoneCompletesUnlessDoneIsExactlyOne) {
    const std::string id = create_in("all", DocumentKind::Task, "Water plants");
    // The rounds share one document and a field once set stays, so the case with no "done" field
    // has to come first. An absent field and "0" both count as not done.
    for (const auto& [before, after] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {std::nullopt, "1"}, {"1", "0"}, {"0", "1"}}) {
        SCOPED_TRACE(before.value_or("absent"));
        if (before) scene->edit_field(id, "done", *before);
        toggle_done(*scene, held(id));
        EXPECT_EQ(held(id).get("done"), after);
        EXPECT_EQ(stored_documents().at(id).get("done"), after);
    }
}

TEST_F(SceneTest, SelectDestinationClearsSelectionAndSearchOnlyOnAChange) {
    scene->selection.set(std::optional<std::string>(doc_id));
    scene->search.set("milk");
    const auto runs = count_runs([view = *scene] { (void)view.destination.get(); });

    // The scene already shows the inbox, so choosing it again must keep the selection and the
    // search and must not rerun the effect.
    scene->select_destination(Destination::parse("inbox"));
    kuv::drain_effects();
    EXPECT_EQ(scene->selection.get_untracked(), doc_id);
    EXPECT_EQ(scene->search.get_untracked(), "milk");
    EXPECT_EQ(*runs, 1);

    scene->select_destination(Destination::parse("today"));
    kuv::drain_effects();
    EXPECT_EQ(scene->destination.get_untracked().text(), "today");
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt);
    EXPECT_EQ(scene->search.get_untracked(), "");
    EXPECT_EQ(*runs, 2);

    // Leaving "today" for the empty destination is a change and clears the search. Choosing the
    // empty one a second time is not, so "again" survives.
    scene->select_destination(Destination());
    scene->search.set("again");
    scene->select_destination(Destination());
    EXPECT_EQ(scene->destination.get_untracked(), Destination());
    EXPECT_EQ(scene->search.get_untracked(), "again");
}

TEST_F(SceneTest, ParentForDestinationIsOnlyALiveList) {
    const std::string list = create_in(std::nullopt, DocumentKind::List, "Errands");
    const std::string group = create_in(std::nullopt, DocumentKind::Group, "Home");
    const std::string trashed = create_in(std::nullopt, DocumentKind::List, "Old", {{"trash", "1"}});
    const std::string task = create_in(std::nullopt, DocumentKind::Task, "Task");
    // Only a list that is not trashed answers its own id. Anything else, including a task's id or
    // the empty text, gives an empty parent, which means the item gets none.
    EXPECT_EQ(parent_for_destination(scene->documents, list), list);
    for (const std::string& destination : {group, trashed, task, std::string("inbox"), std::string("tag:home"),
                                           std::string("organize"), std::string()}) {
        SCOPED_TRACE(destination);
        EXPECT_EQ(parent_for_destination(scene->documents, destination), "");
    }
}

// Does not build on SceneTest, because the function under test finds its own store through the
// environment. TearDown disposes the owner while the temporary directory still exists, since
// members are destroyed after it.
class OpenPlannerStore : public ::testing::Test {
protected:
    kuv::testing::TempDir dir;
    kuv::Owner owner = kuv::create_owner();

    void TearDown() override { kuv::dispose_owner(owner); }

    PersistResult<Scene> open() {
        return kuv::with_owner(owner, [] { return open_planner_store(); });
    }
};

TEST_F(OpenPlannerStore, YieldsTheSceneLoadedFromTheDataDirectory) {
    // Unsetting the walkthrough variable keeps a value from the surrounding environment from
    // switching this test to the in-memory store.
    kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", (dir.path() / "data").string()}, {"OSTREL_WALKTHROUGH", std::nullopt}};
    auto first = open();
    ASSERT_TRUE(first) << first.error().to_string();
    first->destination.set(Destination::parse("today"));
    first->create_item(DocumentKind::Task, "Kept across starts");
    const Documents written = values_of(first->documents.get_untracked());
    ASSERT_EQ(written.size(), 1u);

    // The first scene is still alive here, so the second reads what was already written to the
    // file, with no closing step in between.
    auto second = open();
    ASSERT_TRUE(second) << second.error().to_string();
    EXPECT_EQ(values_of(second->documents.get_untracked()), written);
    EXPECT_TRUE(second->store.get_untracked()->container->has_file());
    EXPECT_EQ(second->today.get_untracked(), kuv::CalendarDate::today().to_string());
}

TEST_F(OpenPlannerStore, WalkthroughStartsFromAnEmptySceneInMemory) {
    // The data directory is a usable one, so its absence at the end shows that the walkthrough
    // left the disk alone.
    kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", (dir.path() / "data").string()}, {"OSTREL_WALKTHROUGH", "1"}};
    auto scene = open();
    ASSERT_TRUE(scene) << scene.error().to_string();
    EXPECT_TRUE(scene->documents.get_untracked().empty());
    EXPECT_FALSE(scene->store.get_untracked()->container->has_file());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data"));
}

TEST_F(OpenPlannerStore, AnUnusableDataDirectoryIsTheError) {
    const auto blocker = dir.path() / "not-a-directory";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // open. A directory cannot be made beneath a regular file, whatever rights the test runs with.
    std::ofstream(blocker) << "a file where the data directory should be";
    kuv::testing::ScopedEnv env{{"KUV_DATA_DIR", (blocker / "data").string()}, {"OSTREL_WALKTHROUGH", std::nullopt}};
    EXPECT_FALSE(open());
}

} // namespace
} // namespace ostrel
