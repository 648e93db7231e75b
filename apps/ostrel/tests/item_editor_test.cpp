// The item editor driven through its controls on the headless tree: every
// change ends in the stored document, and each control shows what the
// document holds.
#include "editor_fixture.hpp"

#include <ostrel/views/field_binding.hpp>

#include <kuv/frame/frame.hpp>
#include <kuv/frame/testing/headless_frame_scheduler.hpp>
#include <kuv/tree/testing/glib_loop.hpp>
#include <kuv/pieces/date_picker.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/picker.hpp>

#include <gmock/gmock.h>

#include <algorithm>
#include <thread>

namespace ostrel {
namespace {

using namespace fixtures;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Frames to wait for while it lives, ticked by hand, and the posters over
// GLib's main context (installed for the rest of the process).
struct InstalledFrames {
    std::shared_ptr<kuv::testing::HeadlessFrameScheduler> frames =
        std::make_shared<kuv::testing::HeadlessFrameScheduler>();

    InstalledFrames() {
        kuv::testing::install_glib_posters();
        kuv::frame::install_scheduler(frames);
    }
    ~InstalledFrames() { kuv::frame::install_scheduler(nullptr); }
    // The frame waited for is painted and the main loop turns once.
    void paint() {
        if (frames->pending() > 0) frames->fire_latest(++m_time);
        kuv::testing::run_pending_jobs();
    }
    InstalledFrames(const InstalledFrames&) = delete;
    InstalledFrames& operator=(const InstalledFrames&) = delete;

private:
    double m_time = 0;
};

class ItemEditorTest : public EditorTest {
protected:
    std::string task;

    void SetUp() override {
        EditorTest::SetUp();
        task = create_in("inbox", DocumentKind::Task, "Buy milk");
        mount_pane();
    }

    // What each label on screen shows: the last text sent to it, else its text at mount.
    std::vector<std::string> label_texts() const {
        std::vector<std::string> texts;
        const auto is_label = [](const HeadlessTree::Node& n) { return n.props.get<kuv::LabelProps>() != nullptr; };
        for (const kuv::NodeId id : nodes_where(is_label)) {
            if (!shown(id)) continue;
            const auto sent = last_sent<kuv::LabelUpdate, kuv::label_update::Text>(id);
            texts.push_back(sent ? sent->text : headless->node(id)->props.get<kuv::LabelProps>()->text);
        }
        return texts;
    }
    bool shows_label(const std::string& text) const {
        const auto texts = label_texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // A write that reached the store since the last call.
    bool wrote() {
        const bool changed = scene->sync_wanted.get_untracked();
        scene->sync_wanted.set(false);
        return changed;
    }

    // What a date picker shows: the last date sent to it, else its date at mount.
    std::string shown_date(std::string_view element_id) const {
        const kuv::NodeId node = control(element_id);
        for (auto entry = record->modifiers.rbegin(); entry != record->modifiers.rend(); ++entry) {
            if (entry->first != node) continue;
            if (const auto* date = entry->second.get<kuv::CalendarDate>()) return date->to_string();
        }
        return props<kuv::DatePickerProps>(element_id).value.to_string();
    }

    // What a picker offers and has chosen: the last sent, else what it was mounted with.
    std::vector<std::string> picker_labels(kuv::NodeId picker) const {
        const auto sent = last_sent<kuv::PickerUpdate, kuv::picker_update::Options>(picker);
        return sent ? sent->labels : headless->node(picker)->props.get<kuv::PickerProps>()->labels;
    }
    std::uint64_t picker_selected(kuv::NodeId picker) const {
        const auto sent = last_sent<kuv::PickerUpdate, kuv::picker_update::Select>(picker);
        return sent ? sent->index : headless->node(picker)->props.get<kuv::PickerProps>()->selected;
    }

    // The buttons whose title begins with `prefix`, as their titles, in tree order.
    std::vector<std::string> button_titles(std::string_view prefix) const {
        std::vector<std::string> titles;
        for (const kuv::NodeId id : nodes_where([&](const HeadlessTree::Node& n) {
                 const auto* button = n.props.get<kuv::ButtonProps>();
                 return button && button->title.starts_with(prefix);
             })) {
            titles.push_back(headless->node(id)->props.get<kuv::ButtonProps>()->title);
        }
        return titles;
    }

    // The step rows' titles, top to bottom: the text field in the row of each remove button.
    std::vector<std::string> step_titles() const {
        std::vector<std::string> titles;
        for (const kuv::NodeId button : buttons_titled("Remove step")) {
            const kuv::NodeId step_row = *headless->node(button)->parent;
            const auto fields = nodes_under(step_row, [](const HeadlessTree::Node& n) {
                return n.props.get<kuv::TextFieldProps>() != nullptr;
            });
            titles.push_back(fields.size() == 1 ? headless->node(fields[0])->props.get<kuv::TextFieldProps>()->text
                                                : "<not one field>");
        }
        return titles;
    }

    // The title of a tag's remove button: the name is isolated from the text around it.
    static std::string remove_tag_title(std::string_view tag) {
        return "Remove #\u2068" + std::string(tag) + "\u2069";
    }
};

TEST_F(ItemEditorTest, ThePaneShowsThePlaceholderUntilAnItemIsSelected) {
    const kuv::Text title = details_title(*scene);
    EXPECT_TRUE(shows_label("Select a task or note"));
    EXPECT_FALSE(shown("item_title"));
    EXPECT_EQ(title.get(), "Details");

    open(task);
    EXPECT_FALSE(shows_label("Select a task or note"));
    EXPECT_TRUE(shown("item_title"));
    EXPECT_TRUE(shown("item_done")) << "a task can be completed";
    EXPECT_TRUE(shows_label("Task"));
    EXPECT_EQ(title.get(), "Buy milk");

    const std::string note = create_in("notes", DocumentKind::Note, "");
    open(note);
    EXPECT_FALSE(find("item_done")) << "a note cannot";
    EXPECT_TRUE(shows_label("Note"));
    EXPECT_EQ(title.get(), "Untitled note");

    scene->selection.set(std::optional<std::string>());
    kuv::drain_effects();
    EXPECT_TRUE(shows_label("Select a task or note"));
    EXPECT_FALSE(shown("item_title"));
}

// The editor is built once, with the pane: opening, closing and capturing
// only show it or hide it and give it the item's values, in the very update
// that selects the item, so it shows in the frame of the item's row.
TEST_F(ItemEditorTest, TheEditorIsBuiltOnceAndShowsItsItemAtOnce) {
    InstalledFrames installed;
    const auto& frames = installed.frames;
    // Hidden, the editor's nodes are found by no look-up: read them from the tree itself.
    const auto carrying = [&](std::string_view element_id) {
        return nodes_where([&](const HeadlessTree::Node& node) { return node.element_id == element_id; });
    };
    const auto title_field = carrying("item_title");
    const auto body_field = carrying("item_body");
    ASSERT_EQ(title_field.size(), 1U) << "built with the pane";
    ASSERT_EQ(body_field.size(), 1U);
    EXPECT_FALSE(find("item_title")) << "hidden";
    const auto node_count = [&] { return nodes_where([](const HeadlessTree::Node&) { return true; }).size(); };
    const auto same_fields = [&] { return find("item_title") == title_field[0] && find("item_body") == body_field[0]; };

    open(task);
    EXPECT_TRUE(shown("item_title"));
    EXPECT_FALSE(shows_label("Select a task or note"));
    EXPECT_EQ(field_text("item_title"), "Buy milk");
    const std::size_t nodes_for_a_task = node_count();

    const std::string note = create_in("notes", DocumentKind::Note, "Plan the trip");
    open(note);
    EXPECT_EQ(field_text("item_title"), "Plan the trip");

    scene->selection.set(std::optional<std::string>());
    kuv::drain_effects();
    EXPECT_TRUE(shows_label("Select a task or note"));
    EXPECT_FALSE(shown("item_title"));

    scene->create_item(DocumentKind::Task, "Call the garage");
    kuv::drain_effects();
    EXPECT_TRUE(shown("item_title")) << "a capture's editor shows with its row";
    EXPECT_EQ(field_text("item_title"), "Call the garage");
    EXPECT_EQ(frames->pending(), 0U) << "nothing waits for a frame";
    EXPECT_TRUE(same_fields()) << "the fields were given each item's text, not built for it";
    EXPECT_EQ(node_count(), nodes_for_a_task);
}

// Choosing another item keeps the editor's controls, those only some items
// show among them, and shows that item in them: each control shows the new
// item's value, whatever the old one held, and writes go to the new item.
TEST_F(ItemEditorTest, ChoosingAnotherItemShowsItInTheSameControls) {
    const std::string starred = create_in("inbox", DocumentKind::Task, "Starred and done",
                                          {{"star", "1"}, {"done", "1"}, {"due", "2025-05-02"}});
    const std::string plain = create_in("inbox", DocumentKind::Task, "Plain", {{"due", "2025-04-01"}});
    const std::string note = create_in("notes", DocumentKind::Note, "A note", {{"star", "1"}});
    open(starred);
    const kuv::NodeId star = control("item_star");
    const kuv::NodeId done = control("item_done");
    const kuv::NodeId due = control("item_due");
    struct Shown {
        std::string id;
        std::string title;
        bool star;
        std::optional<bool> done;  // none: no switch, a note
        std::string due;  // empty: no date picker
        std::string heading;
    };
    const std::vector<Shown> visits = {
        {plain, "Plain", false, false, "2025-04-01", "Task"},
        {starred, "Starred and done", true, true, "2025-05-02", "Task"},
        {note, "A note", true, std::nullopt, "", "Note"},
        {plain, "Plain", false, false, "2025-04-01", "Task"},
        {task, "Buy milk", false, false, "", "Task"},
    };
    for (const Shown& visit : visits) {
        SCOPED_TRACE(visit.title);
        open(visit.id);
        EXPECT_EQ(control("item_star"), star) << "the same switch";
        EXPECT_EQ(field_text("item_title"), visit.title);
        EXPECT_EQ(toggle_on("item_star"), visit.star);
        EXPECT_EQ(find("item_done").has_value(), visit.done.has_value());
        if (visit.done) {
            EXPECT_EQ(control("item_done"), done) << "the switch a note hid, shown again";
            EXPECT_EQ(toggle_on("item_done"), *visit.done);
        }
        ASSERT_EQ(find("item_due").has_value(), !visit.due.empty());
        if (!visit.due.empty()) {
            EXPECT_EQ(control("item_due"), due) << "the picker an undated item hid, shown again";
            EXPECT_EQ(shown_date("item_due"), visit.due);
        }
        EXPECT_TRUE(shows_label(visit.heading));
        EXPECT_EQ(details_title(*scene).get(), visit.title);
    }

    send("item_star", kuv::ev::SwitchChanged{true});
    send("item_title", kuv::ev::TextChanged{"Buy oat milk"});
    EXPECT_EQ(stored(task, "star"), "1");
    EXPECT_EQ(stored(task, "title"), "Buy oat milk");
    EXPECT_EQ(stored(plain, "star"), "") << "the item shown before is left alone";
    EXPECT_EQ(stored(plain, "title"), "Plain");
}

// Another item shows from its top, as the first one did, and not from where
// the one before was scrolled to.
TEST_F(ItemEditorTest, ChoosingAnotherItemShowsItFromItsTop) {
    // It scrolls on the main loop's next turn, once the other item is laid out.
    InstalledFrames installed;
    const std::string other = create_in("inbox", DocumentKind::Task, "Other");
    open(task);
    installed.paint();
    const auto scrolls = nodes_where([](const HeadlessTree::Node& n) { return n.kind == "kuv.scroll"; });
    ASSERT_EQ(scrolls.size(), 1U);
    const kuv::NodeId editor = scrolls.front();
    kuv::tree::set_viewport_size(400, 200);
    kuv::tree::layout_if_needed();
    ASSERT_TRUE(kuv::tree::scroll_to(editor, kuv::ScrollTarget{kuv::ScrollOffset{0, 120}}, kuv::ScrollMotion::Instant));
    ASSERT_GT(headless->node(editor)->scroll_origin.y, 0) << "scrolled down";

    open(other);
    kuv::testing::run_pending_jobs();
    EXPECT_EQ(headless->node(editor)->scroll_origin.y, 0);
}

// What was typed into a section's entry for one item is not offered to the
// next; the steps and tags shown are the new item's.
TEST_F(ItemEditorTest, ChoosingAnotherItemEmptiesTheEntriesAndShowsItsStepsAndTags) {
    const std::string other = create_in("inbox", DocumentKind::Task, "Other", {{"tag:home", "1"}});
    open(task);
    send("step_input", kuv::ev::TextChanged{"Half a step"});
    send("tag_input", kuv::ev::TextChanged{"half"});
    send("step_input", kuv::ev::TextChanged{"First step"});
    send("step_input", kuv::ev::Submitted{});
    ASSERT_THAT(step_titles(), ElementsAre("First step"));
    take_sent_texts("tag_input");

    open(other);
    EXPECT_THAT(step_titles(), IsEmpty());
    EXPECT_THAT(button_titles("Remove #"), ElementsAre(remove_tag_title("home")));
    EXPECT_THAT(take_sent_texts("tag_input"), ElementsAre("")) << "the tag typed for the other item is gone";
    send("add_tag", kuv::ev::Clicked{});
    EXPECT_EQ(stored(other, "tag:half"), "") << "nothing typed is left to add";

    open(task);
    EXPECT_THAT(step_titles(), ElementsAre("First step"));
    EXPECT_THAT(button_titles("Remove #"), IsEmpty());
}

// The editor of an item that New task or New note made takes the keyboard
// to its title once, also when it follows another item's editor; choosing
// an item does not move the keyboard.
TEST_F(ItemEditorTest, ANewItemsEditorTakesTheKeyboardOnce) {
    // The keyboard moves on the main loop's next turn, once the field is in
    // its window.
    InstalledFrames installed;
    const auto focus_moves = [&] {
        installed.paint();
        installed.paint();
        const auto moves = std::count(record->operations.begin(), record->operations.end(), "set_focused");
        record->operations.clear();
        return moves;
    };
    open(task);
    EXPECT_EQ(focus_moves(), 0) << "a chosen item leaves the keyboard where it was";

    scene->create_untitled(DocumentKind::Note);
    kuv::drain_effects();
    EXPECT_EQ(focus_moves(), 1);
    EXPECT_EQ(kuv::focused_node(), control("item_title")) << "the new note's title has the keyboard";
    EXPECT_EQ(scene->title_focus.get_untracked(), std::nullopt) << "the request is taken";

    const std::string note = *scene->selection.get_untracked();
    open(task);
    open(note);
    EXPECT_EQ(focus_moves(), 0) << "once";

    scene->selection.set(std::optional<std::string>());
    kuv::drain_effects();
    scene->create_untitled(DocumentKind::Task);
    kuv::drain_effects();
    EXPECT_EQ(focus_moves(), 1);
    EXPECT_EQ(kuv::focused_node(), control("item_title")) << "an editor opened for a new task takes it too";
}

TEST_F(ItemEditorTest, AnIdThatNoDocumentHasShowsAnEmptyNoteEditor) {
    open(other_id);
    EXPECT_FALSE(shows_label("Select a task or note"));
    EXPECT_EQ(props<kuv::TextFieldProps>("item_title").text, "");
    EXPECT_FALSE(find("item_done"));
    EXPECT_TRUE(shows_label("Note"));
    EXPECT_EQ(details_title(*scene).get(), "Details");

    send("item_title", kuv::ev::TextChanged{"Lost"});
    EXPECT_EQ(scene->error.get_untracked(), edit_failed_text) << "the store has no such item";
}

TEST_F(ItemEditorTest, EachControlWritesItsFieldToTheStore) {
    const std::string list = create_in("inbox", DocumentKind::List, "Errands");
    open(task);
    struct Case {
        std::string control;
        kuv::Event event;
        std::string field;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"item_title", kuv::ev::TextChanged{"Buy oat milk"}, "title", "Buy oat milk"},
        {"item_body", kuv::ev::TextChanged{"Two cartons\nthe green ones"}, "body", "Two cartons\nthe green ones"},
        {"item_done", kuv::ev::SwitchChanged{true}, "done", "1"},
        {"item_star", kuv::ev::SwitchChanged{true}, "star", "1"},
        {"item_today", kuv::ev::SwitchChanged{true}, "day", "2025-03-10"},
        {"schedule", kuv::ev::SwitchChanged{true}, "due", "2025-03-10"},
        {"item_due", kuv::Event::custom("datepicker:value", "2025-04-01"), "due", "2025-04-01"},
        {"parent_picker", kuv::ev::Selected{1}, "parent", list},
        {"item_color", kuv::ev::Selected{2}, "color", "rose"},
        {"item_done", kuv::ev::SwitchChanged{false}, "done", "0"},
        {"item_star", kuv::ev::SwitchChanged{false}, "star", "0"},
        {"item_today", kuv::ev::SwitchChanged{false}, "day", ""},
        {"parent_picker", kuv::ev::Selected{0}, "parent", ""},
        {"schedule", kuv::ev::SwitchChanged{false}, "due", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control + " -> " + c.field);
        send(c.control, c.event);
        EXPECT_EQ(scene->error.get_untracked(), "");
        EXPECT_EQ(stored(task, c.field), c.stored);
    }
    EXPECT_FALSE(find("item_due")) << "no due date, no picker";
}

TEST_F(ItemEditorTest, TheTitleIsWrittenAtEveryChangeAndOnceMoreWhenTheFieldLosesFocus) {
    scene->edit_field(task, "title", "");
    open(task);
    wrote();
    for (const std::string typed : {"a", "ab", "abc"}) {
        send("item_title", kuv::ev::TextChanged{typed});
        EXPECT_TRUE(wrote()) << typed;
        EXPECT_EQ(stored(task, "title"), typed);
    }
    send("item_title", kuv::ev::FocusChanged{true});
    send("item_title", kuv::ev::FocusChanged{false});
    EXPECT_TRUE(wrote()) << "the last text once more";
    EXPECT_EQ(stored(task, "title"), "abc");
}

TEST_F(ItemEditorTest, TogglesShowTheStoredStateAndWriteOnlyChanges) {
    struct Case {
        std::string control;
        std::string field;
        std::string value;
        bool shown;
        std::string written_on;  // after switching on; empty when it was on already
    };
    const std::vector<Case> cases = {
        {"item_star", "star", "0", false, "1"},
        {"item_star", "star", "", false, "1"},
        {"item_star", "star", "1", true, ""},
        {"item_done", "done", "", false, "1"},
        {"item_today", "day", "2025-03-10", true, ""},
        {"item_today", "day", "2025-03-09", false, "2025-03-10"},
        {"schedule", "due", "2024-02-29", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control + " with " + c.value);
        const std::string item = create_in("inbox", DocumentKind::Task, "Item", {{c.field, c.value}});
        open(item);
        EXPECT_EQ(toggle_on(c.control), c.shown);
        wrote();
        send(c.control, kuv::ev::SwitchChanged{c.shown});
        EXPECT_FALSE(wrote()) << "the state the document shows writes nothing";
        if (!c.written_on.empty()) {
            send(c.control, kuv::ev::SwitchChanged{true});
            EXPECT_EQ(stored(item, c.field), c.written_on);
        }
    }
}

TEST_F(ItemEditorTest, MyDayTurnsOffAtMidnightInTheOpenEditor) {
    open(task);
    send("item_today", kuv::ev::SwitchChanged{true});
    EXPECT_TRUE(toggle_on("item_today"));

    clock->advance(24h);
    scene->read_date_again();
    kuv::drain_effects();
    EXPECT_FALSE(toggle_on("item_today")) << "yesterday's My Day";
    EXPECT_EQ(stored(task, "day"), "2025-03-10");

    send("item_today", kuv::ev::SwitchChanged{true});
    EXPECT_EQ(stored(task, "day"), "2025-03-11");
}

TEST_F(ItemEditorTest, TheDuePickerFollowsTheDueDate) {
    open(task);
    EXPECT_FALSE(find("item_due"));
    send("schedule", kuv::ev::SwitchChanged{true});
    EXPECT_EQ(shown_date("item_due"), "2025-03-10");

    send("schedule", kuv::ev::SwitchChanged{false});
    EXPECT_FALSE(find("item_due"));

    // From elsewhere (another control, a sync merge): the open editor follows.
    scene->edit_field(task, "due", "2025-06-01");
    kuv::drain_effects();
    EXPECT_EQ(shown_date("item_due"), "2025-06-01");
}

TEST_F(ItemEditorTest, TheListPickerOffersTheInboxThenLiveListsByTitleThenId) {
    const std::string beta = create_in("inbox", DocumentKind::List, "Beta");
    const std::string alpha = create_in("inbox", DocumentKind::List, "Alpha");
    const std::string same_one = create_in("inbox", DocumentKind::List, "Same");
    const std::string same_two = create_in("inbox", DocumentKind::List, "Same");
    const std::string gone = create_in("inbox", DocumentKind::List, "Gone", {{"trash", "1"}});
    scene->edit_field(task, "parent", gone);
    open(task);

    EXPECT_THAT(picker_labels(control("parent_picker")), ElementsAre("Inbox", "Alpha", "Beta", "Same", "Same"));
    EXPECT_EQ(picker_selected(control("parent_picker")), 0U) << "a trashed list shows as the inbox";
    EXPECT_EQ(stored(task, "parent"), gone) << "until the user picks";

    const std::vector<std::string> in_order = {"", alpha, beta, std::min(same_one, same_two),
                                               std::max(same_one, same_two)};
    for (std::size_t index = in_order.size(); index-- > 0;) {
        SCOPED_TRACE(index);
        send("parent_picker", kuv::ev::Selected{static_cast<std::int64_t>(index)});
        EXPECT_EQ(stored(task, "parent"), in_order[index]);
    }
}

TEST_F(ItemEditorTest, ListsChooseAmongGroupsWithTheUngroupedOptionFirst) {
    const std::string list = create_in("inbox", DocumentKind::List, "Errands");
    const std::string group = create_in("inbox", DocumentKind::Group, "Home");
    create_in("inbox", DocumentKind::Group, "Old", {{"trash", "1"}});
    // Beside the editor's own picker, which the pane holds from the start.
    const kuv::NodeId row =
        kuv::with_owner(owner, [&] { return std::move(*parent_picker(*scene, list, ParentKind::Group)).mount(root); });
    const auto pickers = nodes_under(row, [](const HeadlessTree::Node& n) { return n.props.get<kuv::PickerProps>() != nullptr; });
    ASSERT_EQ(pickers.size(), 1U);
    const kuv::NodeId picker = pickers.front();
    EXPECT_THAT(picker_labels(picker), ElementsAre("Ungrouped", "Home"));
    HeadlessTree::inject(picker, kuv::ev::Selected{1});
    kuv::drain_effects();
    EXPECT_EQ(stored(list, "parent"), group);
}

TEST_F(ItemEditorTest, TheColourChooserOffersTheSixColoursWithIrisForNone) {
    open(task);
    const auto& picker = props<kuv::PickerProps>("item_color");
    EXPECT_THAT(picker.labels, ElementsAre("Iris", "Mint", "Rose", "Amber", "Blue", "Slate"));
    EXPECT_EQ(picker.selected, 0U);
    EXPECT_EQ(held(task).fields.count("color"), 0U) << "showing a colour does not write one";
}

// Going from a coloured item to one with no colour shows Iris, as the
// views draw it, not the colour of the item before; choosing that colour
// then writes it.
TEST_F(ItemEditorTest, AnItemWithoutColourShowsIrisAfterAColouredOne) {
    const std::string rosy = create_in("inbox", DocumentKind::Task, "Rosy", {{"color", "rose"}});
    open(rosy);
    const kuv::NodeId chooser = control("item_color");
    const auto shown = [&] {
        const auto sent = last_sent<kuv::PickerUpdate, kuv::picker_update::Select>(chooser);
        return sent ? sent->index : props<kuv::PickerProps>("item_color").selected;
    };
    EXPECT_EQ(shown(), 2U) << "Rose";
    open(task);
    EXPECT_EQ(shown(), 0U) << "Iris";
    send("item_color", kuv::ev::Selected{2});
    EXPECT_EQ(stored(task, "color"), "rose");
    EXPECT_EQ(shown(), 2U);
}

TEST_F(ItemEditorTest, TagsAreAddedNormalisedListedInByteOrderAndRemoved) {
    open(task);
    send("tag_input", kuv::ev::TextChanged{"  #Home "});
    send("add_tag", kuv::ev::Clicked{});
    EXPECT_EQ(stored(task, "tag:home"), "1");
    send("tag_input", kuv::ev::TextChanged{"errands"});
    send("tag_input", kuv::ev::Submitted{});
    EXPECT_EQ(stored(task, "tag:errands"), "1");
    EXPECT_THAT(button_titles("Remove #"), ElementsAre(remove_tag_title("errands"), remove_tag_title("home")));

    EXPECT_THAT(take_sent_texts("tag_input"), ElementsAre("", "")) << "cleared after each tag";

    wrote();
    send("tag_input", kuv::ev::TextChanged{"#"});
    send("add_tag", kuv::ev::Clicked{});
    EXPECT_FALSE(wrote()) << "a lone # is no tag";
    EXPECT_THAT(take_sent_texts("tag_input"), IsEmpty()) << "the field keeps the typed #";

    HeadlessTree::inject(buttons_titled(remove_tag_title("errands")).at(0), kuv::ev::Clicked{});
    kuv::drain_effects();
    EXPECT_EQ(stored(task, "tag:errands"), "0") << "the field stays, set to 0";
    EXPECT_THAT(button_titles("Remove #"), ElementsAre(remove_tag_title("home")));
}

// Each new step or tag pushes its field further down; the field is brought
// back into view, since the keyboard stays in it for the next entry.
TEST_F(ItemEditorTest, AddingAStepOrATagBringsItsFieldIntoView) {
    open(task);
    struct Entry {
        const char* field;
        const char* text;
    };
    for (const Entry entry : {Entry{"step_input", "Buy soil"}, Entry{"tag_input", "garden"}}) {
        SCOPED_TRACE(entry.field);
        record->operations.clear();
        send(entry.field, kuv::ev::TextChanged{entry.text});
        send(entry.field, kuv::ev::Submitted{});
        // Once another test has installed the main loop's posters, the scroll
        // waits for the turn after layout.
        kuv::testing::run_pending_jobs();
        EXPECT_THAT(record->operations, Contains("scroll_reveal"));
    }
}

// A tag the rules refuse goes nowhere: the field keeps it to be corrected,
// and a note under it says why, naming the limit, where it stays until a
// tag is added; the short-lived error line is not used.
TEST_F(ItemEditorTest, ARefusedTagKeepsTheInputAndANoteSaysWhy) {
    struct Refused {
        std::string typed;
        std::vector<std::string> said;
    };
    const std::vector<Refused> refusals{
        {std::string(200, 'x'), {"A tag holds at most", "80", "bytes"}},
        {"a,b", {"A tag can\u2019t hold a comma"}},
    };
    const auto note = [&] {
        const auto sent = last_sent<kuv::LabelUpdate, kuv::label_update::Text>(control("tag_refused"));
        return sent ? sent->text : props<kuv::LabelProps>("tag_refused").text;
    };
    open(task);
    for (const Refused& refused : refusals) {
        SCOPED_TRACE(refused.typed);
        send("tag_input", kuv::ev::TextChanged{refused.typed});
        send("add_tag", kuv::ev::Clicked{});
        EXPECT_EQ(scene->error.get_untracked(), "") << "nothing was sent to the store to fail";
        EXPECT_EQ(held(task).fields.count("tag:" + refused.typed), 0U);
        EXPECT_THAT(take_sent_texts("tag_input"), IsEmpty()) << "the field keeps the refused tag";
        ASSERT_TRUE(shown("tag_refused"));
        for (const std::string& part : refused.said) EXPECT_THAT(note(), HasSubstr(part));
    }
    send("tag_input", kuv::ev::TextChanged{std::string(80, 'y')});
    send("add_tag", kuv::ev::Clicked{});
    EXPECT_EQ(stored(task, "tag:" + std::string(80, 'y')), "1") << "a tag of the limit's length is added";
    EXPECT_FALSE(shown("tag_refused")) << "the note goes once a tag is added";
}

// Notes the store did not take stay with their item: the notes area shows
// every other item's own notes, an edit there saves into that item alone,
// and the unsaved notes come back with their item until they are saved or
// discarded, with a note that says why.
TEST_F(ItemEditorTest, UnsavedNotesStayWithTheirItemUntilSavedOrDiscarded) {
    struct Case {
        std::string name;
        std::string typed;
        std::function<void()> fail;  // makes the store fail while the notes are typed
        std::function<void()> lift;
        std::string said;
        bool saved_on_retry;  // else discarded
    };
    const std::vector<Case> cases = {
        {"longer than notes can hold", std::string(max_body_bytes + 1, 'n'), [] {}, [] {}, "262,144", false},
        {"a database that takes no writes", "Call before noon", [&] { exec("PRAGMA query_only=1"); },
         [&] { exec("PRAGMA query_only=0"); }, "aren\u2019t saved yet", true},
    };
    const auto area_text = [&] {
        const auto sent = last_sent<kuv::TextAreaUpdate, kuv::text_area_update::Text>(control("item_body"));
        return sent ? sent->text : props<kuv::TextAreaProps>("item_body").text;
    };
    const auto note = [&] {
        const auto sent = last_sent<kuv::LabelUpdate, kuv::label_update::Text>(control("notes_unsaved"));
        return sent ? sent->text : props<kuv::LabelProps>("notes_unsaved").text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both without notes, as most items are: the area's text would not change between them.
        const std::string item = create_in("inbox", DocumentKind::Task, "Call the plumber");
        const std::string other = create_in("inbox", DocumentKind::Task, "Buy a wrench");
        const std::string noted = create_in("inbox", DocumentKind::Task, "Fix the tap", {{"body", "The cold one"}});
        open(item);
        c.fail();
        send("item_body", kuv::ev::TextChanged{c.typed});
        c.lift();
        EXPECT_EQ(stored(item, "body"), "");
        EXPECT_EQ(scene->error.get_untracked(), edit_failed_text);
        ASSERT_TRUE(shown("notes_unsaved"));
        EXPECT_THAT(note(), HasSubstr(c.said));
        EXPECT_TRUE(shown("discard_notes"));

        open(other);
        EXPECT_EQ(area_text(), "") << "another item shows its own notes";
        EXPECT_FALSE(shown("notes_unsaved"));
        open(noted);
        EXPECT_EQ(area_text(), "The cold one");
        open(other);
        send("item_body", kuv::ev::TextChanged{"A"});
        EXPECT_EQ(stored(other, "body"), "A") << "an edit there saves what that item shows";
        EXPECT_TRUE(scene->error.get_untracked().empty());

        open(item);
        EXPECT_EQ(area_text(), c.typed) << "the unsaved notes come back with their item";
        ASSERT_TRUE(shown("notes_unsaved")) << "the next edit elsewhere did not make them saved";
        if (c.saved_on_retry) {
            scene->retry_unsaved_notes();
            kuv::drain_effects();
            EXPECT_EQ(stored(item, "body"), c.typed);
        } else {
            scene->retry_unsaved_notes();
            EXPECT_TRUE(scene->error.get_untracked().empty()) << "notes too long are not tried again";
            send("discard_notes", kuv::ev::Clicked{});
            EXPECT_EQ(area_text(), "") << "the saved notes show again";
            EXPECT_EQ(stored(item, "body"), "");
        }
        EXPECT_FALSE(shown("notes_unsaved"));
        EXPECT_TRUE(scene->unsaved_notes.get_untracked().empty());
    }
}

TEST_F(ItemEditorTest, StepsAreAddedListedOldestFirstEditedAndRemoved) {
    open(task);
    send("step_input", kuv::ev::TextChanged{"   "});
    send("add_step", kuv::ev::Clicked{});
    EXPECT_THAT(step_titles(), IsEmpty());
    EXPECT_THAT(take_sent_texts("step_input"), IsEmpty()) << "blanks are kept and add nothing";

    for (const std::string title : {"Find the list", "Walk to the shop", "Pay"}) {
        send("step_input", kuv::ev::TextChanged{"  " + title + " "});
        send("step_input", kuv::ev::Submitted{});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // one creation time each
    }
    EXPECT_THAT(step_titles(), ElementsAre("Find the list", "Walk to the shop", "Pay"));
    const auto count_steps = [&] {
        const Documents documents = stored_documents();
        return std::count_if(documents.begin(), documents.end(), [&](const auto& entry) {
            return entry.second.kind == DocumentKind::Step && entry.second.get("parent") == task;
        });
    };
    EXPECT_EQ(count_steps(), 3);
    EXPECT_THAT(take_sent_texts("step_input"), ElementsAre("", "", "")) << "cleared after each step";

    HeadlessTree::inject(buttons_titled("Remove step").at(1), kuv::ev::Clicked{});
    kuv::drain_effects();
    EXPECT_THAT(step_titles(), ElementsAre("Find the list", "Pay"));
    EXPECT_EQ(count_steps(), 3) << "a removed step stays in the store, trashed";
}

TEST_F(ItemEditorTest, TrashAndRestoreCloseTheEditor) {
    open(task);
    EXPECT_THAT(buttons_titled("Move to Trash"), ::testing::SizeIs(1));
    send("item_trash", kuv::ev::Clicked{});
    EXPECT_EQ(stored(task, "trash"), "1");
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt);
    EXPECT_TRUE(shows_label("Select a task or note"));

    open(task);
    EXPECT_THAT(buttons_titled("Restore"), ::testing::SizeIs(1));
    exec("PRAGMA query_only=1");
    send("item_trash", kuv::ev::Clicked{});
    EXPECT_EQ(scene->error.get_untracked(), edit_failed_text);
    EXPECT_EQ(scene->selection.get_untracked(), task) << "a failed write keeps the editor open";
    exec("PRAGMA query_only=0");

    send("item_trash", kuv::ev::Clicked{});
    EXPECT_EQ(stored(task, "trash"), "0");
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt);
}

} // namespace
} // namespace ostrel
