/*
 * Mounts the planner's sidebar, and in one test the whole window content, into a headless tree and
 * checks what the navigation shows and does. A test stores documents and sets a destination,
 * mounts, then reads the recorded props and modifiers, or injects an event and looks at the scene
 * it changed. Scene changes reach the tree through effects, so the tests drain effects or run the
 * pending jobs before they read. The later tests do without a mounted sidebar: they check the
 * grouping of lists, the tints and the tag names on documents, and the menus on fresh cores.
 */
#include "scene_fixture.hpp"

#include "navigation/listing.hpp"
#include "sidebar/list_entries.hpp"
#include "test_ids.hpp"

#include <ostrel/settings.hpp>
#include <ostrel/views/sidebar.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/glib_loop.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/tree/testing/headless_tree.hpp>
#include <kuv/tree/testing/fresh_core.hpp>
#include <kuv/menu/menu_bar.hpp>
#include <kuv/piece-settings/registry.hpp>
#include <kuv/window/windows.hpp>
#include <kuv/window/edit_commands.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>
#include <tuple>

namespace ostrel::fixtures {
namespace {

using ::testing::ElementsAre;

// Fields are set in the order of their names, as the map holds them, not as the caller wrote them.
// A refused field is reported by name and the document is still returned without it: a function
// that returns a value cannot use ASSERT.
Document document(std::string id, DocumentKind kind, std::map<std::string, std::string> fields) {
    Document made{.id = std::move(id), .kind = kind, .fields = {}};
    for (auto& [name, value] : fields) EXPECT_TRUE(made.set(actor_a, name, value)) << name;
    return made;
}

// The rows and section headers of the sidebar's menu, as "header|title|badge".
std::vector<std::string> describe(const std::vector<kuv::NavMenuItem>& items) {
    // A missing header or badge becomes an empty part, so a row in the middle of a section reads
    // "|Scheduled|" and the first of a section "Tags|house|". A header that is set but empty would
    // look the same as none.
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.header.value_or("") + "|" + item.title + "|" + item.badge.value_or(""));
    return out;
}

// Adds a headless tree with one root window to the scene of the base fixture. Nothing is mounted
// by SetUp, so a test can still change capabilities, documents and the destination first.
class SidebarTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        kuv::nav::reset();
        // The plain pointer has to be taken before the tree is moved into install_tree; afterwards
        // the fixture reaches the tree through it and through the shared record.
        auto tree = std::make_unique<kuv::testing::HeadlessTree>(record);
        headless = tree.get();
        kuv::install_tree(std::move(tree));
        // The cast holds because the tree installed on the line before is the headless one.
        root = kuv::with_tree([](kuv::Tree& tree) { return static_cast<kuv::testing::HeadlessTree&>(tree).add_root_window(); });
        // The item list beside the rows hands work to the main loop.
        kuv::testing::install_glib_posters();
        // Every capability named here is native by default. A test that wants a platform without
        // one overrides it in the record before it mounts.
        for (const kuv::Cap cap : {kuv::Cap::NavSplit, kuv::Cap::NavTabs, kuv::Cap::NavContentList, kuv::Cap::Toolbar,
                                   kuv::Cap::AppMenu, kuv::Cap::MultiWindow}) {
            record->capabilities[static_cast<std::size_t>(cap)] = kuv::SupportLevel::Native;
        }
    }
    // The base fixture goes first, while the tree is still installed, so whatever its teardown
    // touches there is still found. The navigation state is cleared last, as it is cleared at the
    // start, so that no route or history carries over to the next test.
    void TearDown() override {
        SceneTest::TearDown();
        kuv::install_tree(nullptr);
        kuv::nav::reset();
    }

    // Mounts under the test's owner and uses the piece up by moving from it. The drain lets the
    // effects set off by mounting run, so callers can read rows and titles at once.
    void mount() {
        kuv::with_owner(owner, [&] { kuv::AnyPieceBox sidebar = planner_sidebar(*scene);
            std::move(*sidebar).mount(root); });
        kuv::drain_effects();
    }
    // Looked up anew at each call. It needs a mounted sidebar, since value() has nothing to give
    // without one.
    kuv::NodeId menu() const { return kuv::tree::find_by_element_id("nav_menu").value(); }
    // The rows as the menu shows them now: its props and the updates since.
    std::vector<kuv::NavMenuItem> rows() const {
        // Starts from the items in the menu's props and goes through the recorded modifiers in
        // order. An Items update carries the whole list, so the last one for this menu wins; other
        // kinds of update and other nodes are passed over.
        std::vector<kuv::NavMenuItem> items = headless->node(menu())->props.get<kuv::NavMenuProps>()->items;
        for (const auto& [target, modifier] : record->modifiers) {
            const auto* update = modifier.get<kuv::NavMenuUpdate>();
            const auto* replaced = update ? std::get_if<kuv::nav_menu_update::Items>(update) : nullptr;
            if (replaced && target == menu()) items = replaced->items;
        }
        return items;
    }
    // The index counts rows alone, as headers belong to the row they stand above, and it is the
    // number a Selected event carries. With equal titles the first row is taken. A missing title
    // fails the test and gives the number of rows, one past the last index.
    std::size_t position_of(std::string_view title) const {
        const auto items = rows();
        const auto found = std::ranges::find(items, title, &kuv::NavMenuItem::title);
        EXPECT_NE(found, items.end()) << title;
        return static_cast<std::size_t>(found - items.begin());
    }

    // Shared with the tree: the tests write capabilities into it and read the modifiers back from
    // it.
    std::shared_ptr<kuv::testing::HeadlessTree::Record> record = std::make_shared<kuv::testing::HeadlessTree::Record>();
    // Not an owner: install_tree was given the tree, so this is for use between SetUp and
    // TearDown.
    kuv::testing::HeadlessTree* headless = nullptr;
    kuv::NodeId root;
};

TEST_F(SidebarTest, TheWindowCountsStoredItemsThatCannotBeReadUnderTheNavigation) {
    create_in("inbox", DocumentKind::Task, "Water the plants");
    // Both rows go straight into the table, past the scene, so load_scene has to come after them.
    // The doubled brace is fmt's escape, which makes the stored text "{not json"; the second row
    // holds a one-byte blob in place of text. The ids are 31 letters and a digit, 32 characters
    // like the other ids here.
    exec(fmt::format("INSERT INTO planner_document VALUES('{}', '{{not json')", std::string(31, 'e') + "1"));
    exec(fmt::format("INSERT INTO planner_document VALUES('{}', x'35')", std::string(31, 'e') + "2"));
    load_scene();
    scene->destination.set(Destination::parse("inbox"));
    kuv::with_owner(owner, [&] { std::move(*window_content(*scene)).mount(root); });
    kuv::drain_effects();

    std::vector<std::string> labels;
    // A std::function gives the walk a name it can call itself by. It visits the whole tree from
    // the root, because the notice may stand anywhere in the window.
    std::function<void(kuv::NodeId)> walk = [&](kuv::NodeId id) {
        const kuv::testing::HeadlessTree::Node* node = headless->node(id);
        if (!node) return;
        if (const auto* label = node->props.get<kuv::LabelProps>()) labels.push_back(label->text);
        for (const kuv::NodeId child : node->children) walk(child);
    };
    walk(root);
    // The number is wrapped in the Unicode marks that isolate its writing direction, U+2068 and
    // U+2069, and the apostrophe is the curly one. The comparison is exact, so a plain "2" or a
    // straight apostrophe would not match.
    const std::string notice = "\u20682\u2069 stored items couldn\u2019t be read. They are kept unchanged in the planner database.";
    EXPECT_EQ(std::ranges::count(labels, notice), 1) << testing::PrintToString(labels);
    // One task was stored readable, so the Inbox counts 1; the two unreadable rows add nothing to
    // it.
    EXPECT_EQ(rows().front().badge, "1") << "the rest of the planner is shown";
}

// Without an application menu the settings show in the window: the sidebar
// lists them among its tools and the route "settings" opens them there.
TEST_F(SidebarTest, WithoutAnApplicationMenuTheSettingsAreAToolOfTheSidebar) {
    // Undoes part of SetUp. It must come before the settings are installed and the sidebar is
    // mounted, so that both find a platform without these two.
    for (const kuv::Cap cap : {kuv::Cap::AppMenu, kuv::Cap::MultiWindow}) {
        record->capabilities[static_cast<std::size_t>(cap)] = kuv::SupportLevel::Unsupported;
    }
    install_settings();
    const auto registry = kuv::settings::installed_registry();
    ASSERT_TRUE(registry && registry->in_app);
    mount();
    EXPECT_TRUE(registry->has_navigation_entry);
    const std::string title = registry->title.get_untracked();
    // Positions start at 0, so the last row's position plus one equals the number of rows.
    EXPECT_EQ(position_of(title) + 1, rows().size()) << "the last of the tools";

    ASSERT_TRUE(kuv::nav::apply_route("settings"));
    kuv::drain_effects();
    EXPECT_EQ(scene->destination.get_untracked(), Destination::parse("settings"));
    EXPECT_TRUE(kuv::tree::find_by_element_id("settings_about")) << "the settings screen, in the main window";
    // The route must lead to the screen in the main window alone, with no preferences window
    // opened beside it.
    EXPECT_FALSE(kuv::windows::find("kuv.preferences"));
}

// The planner names the Corvane group itself, so its settings hold it once
// whether or not the program links the group's registration whole.
TEST_F(SidebarTest, TheSettingsHoldTheCorvaneGroupOnce) {
    install_settings();
    const auto registry = kuv::settings::installed_registry();
    ASSERT_TRUE(registry);
    EXPECT_EQ(std::ranges::count(registry->groups, "corvane", &kuv::settings::SettingsGroup::id), 1);
}

// Where the application menu reaches the settings, the sidebar has no entry.
TEST_F(SidebarTest, WithAnApplicationMenuTheSidebarHasNoSettingsEntry) {
    // The capabilities stay as SetUp left them, with a native application menu; this is the
    // counterpart of the test that takes it away.
    install_settings();
    const auto registry = kuv::settings::installed_registry();
    ASSERT_TRUE(registry);
    mount();
    EXPECT_FALSE(registry->has_navigation_entry);
    EXPECT_EQ(std::ranges::count(rows(), registry->title.get_untracked(), &kuv::NavMenuItem::title), 0);
}

// The sidebar column opens wide enough for a list's name beside its count,
// the item list beside it at its own width.
TEST_F(SidebarTest, TheSidebarOpensAt300BesideThe370ItemList) {
    scene->destination.set(Destination::parse("inbox"));
    mount();
    // Holds a copy of the props, empty until the walk meets a node with both the navigation props
    // and the kind "kuv.nav". The ASSERT below has to stand before the widths are read from it.
    std::optional<kuv::NavProps> host;
    std::function<void(kuv::NodeId)> walk = [&](kuv::NodeId id) {
        const kuv::testing::HeadlessTree::Node* node = headless->node(id);
        if (!node) return;
        if (const auto* props = node->props.get<kuv::NavProps>(); props && node->kind == "kuv.nav") host = *props;
        for (const kuv::NodeId child : node->children) walk(child);
    };
    walk(root);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->sidebar_width, 300.0);
    EXPECT_EQ(host->list_column_width, 370.0);
}

TEST_F(SidebarTest, ListsSmartListsWithCountsThenListsUnderGroupsTagsAndTools) {
    // Two documents of each sort are told apart by the trash mark. The Inbox and the open items
    // count the two live tasks. Trash shows 1 although a list and a task are in it, so the list is
    // not counted. The tag "secret" gets no row, as its one task is in the trash.
    const std::string home = create_in("inbox", DocumentKind::Group, "Home");
    create_in("inbox", DocumentKind::List, "Chores", {{"parent", home}, {"color", "mint"}});
    create_in("inbox", DocumentKind::List, "Errands");
    create_in("inbox", DocumentKind::List, "Old", {{"trash", "1"}});
    create_in("inbox", DocumentKind::Task, "Call the plumber", {{"tag:house", "1"}});
    create_in("inbox", DocumentKind::Task, "Buy bread", {{"tag:house", "1"}});
    create_in("inbox", DocumentKind::Task, "Gone", {{"tag:secret", "1"}, {"trash", "1"}});
    scene->destination.set(Destination::parse("inbox"));
    mount();

    // A header stands on the first row of its section alone: "Workspace" on Inbox, then nothing
    // until "Home" opens the group. Chores comes under Home through its parent field, while
    // Errands, which has none, comes under Lists.
    EXPECT_THAT(describe(rows()),
                ElementsAre("Workspace|Inbox|2", "|My Day|", "|Scheduled|", "|Important|", "|All open items|2", "|Notes|",
                            "|Completed|", "|Trash|1", "Home|Chores|", "Lists|Errands|", "Tags|house|",
                            "Tools|Manage lists and groups|", "|Sync servers|"));

    // Drops the updates recorded so far, so rows() begins from the props again and takes in just
    // what the new task causes: 2 open tasks become 3.
    record->modifiers.clear();
    create_in("inbox", DocumentKind::Task, "Post a letter");
    kuv::drain_effects();
    EXPECT_EQ(rows().front().badge, "3") << "the counts follow the documents";
}

TEST_F(SidebarTest, ChoosingARowMakesItsKeyTheDestination) {
    const std::string errands = create_in("inbox", DocumentKind::List, "Errands");
    scene->destination.set(Destination::parse("inbox"));
    mount();

    // There is no group or tag here, so the eight rows from Inbox to Trash have positions 0 to 7
    // and Errands has 8. The event carries that number, and the sidebar has to turn it back into
    // the row's key, here the list's id.
    kuv::testing::HeadlessTree::inject(menu(), kuv::Value(kuv::ev::Selected{static_cast<std::int64_t>(position_of("Errands"))}));
    kuv::drain_effects();
    EXPECT_EQ(scene->destination.get_untracked().text(), errands);

    kuv::testing::HeadlessTree::inject(menu(), kuv::Value(kuv::ev::Selected{static_cast<std::int64_t>(position_of("Trash"))}));
    kuv::drain_effects();
    EXPECT_EQ(scene->destination.get_untracked().text(), "trash");
}

TEST_F(SidebarTest, TheColumnTitlesAreHeadingsAndTheDetailsTitleFollowsTheSelection) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Call the plumber");
    scene->destination.set(Destination::parse("inbox"));
    mount();

    const auto shown_text = [&](kuv::NodeId node) { return headless->node_text(node); };
    for (const char* name : {"list_title", "details_title"}) {
        SCOPED_TRACE(name);
        const auto node = kuv::tree::find_by_element_id(name);
        ASSERT_TRUE(node);
        const kuv::Accessibility& accessibility = headless->node(*node)->accessibility;
        EXPECT_EQ(accessibility.role, kuv::Accessibility::role_heading);
        EXPECT_EQ(accessibility.role_detail, 1);
    }
    // The loop above ended the test if this node was missing, so it can be dereferenced. The same
    // node is read through all the changes below, so its text must change in place.
    const kuv::NodeId details = *kuv::tree::find_by_element_id("details_title");
    EXPECT_EQ(shown_text(*kuv::tree::find_by_element_id("list_title")), "Inbox");
    EXPECT_EQ(shown_text(details), "Details");

    scene->selection.set(task);
    kuv::drain_effects();
    EXPECT_EQ(shown_text(details), "Call the plumber");
    scene->edit_field(task, "title", "Call the electrician");
    kuv::drain_effects();
    EXPECT_EQ(shown_text(details), "Call the electrician") << "the title follows the documents";
    scene->selection.set(std::nullopt);
    kuv::drain_effects();
    EXPECT_EQ(shown_text(details), "Details");
}

// Going back first closes the item open in the details and keeps the list;
// only then does it leave the list. On a page there is no item to close.
TEST_F(SidebarTest, GoingBackClosesTheOpenItemBeforeTheList) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Call the plumber");
    scene->destination.set(Destination::parse("inbox"));
    mount();
    scene->selection.set(task);
    kuv::drain_effects();

    EXPECT_TRUE(kuv::nav::back());
    kuv::drain_effects();
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt) << "the item closes";
    EXPECT_EQ(scene->destination.get_untracked().text(), "inbox") << "the list stays";
    EXPECT_TRUE(kuv::nav::back());
    kuv::drain_effects();
    EXPECT_NE(scene->destination.get_untracked().text(), "inbox") << "then back leaves the list";

    scene->destination.set(Destination::parse("organize"));
    kuv::drain_effects();
    // Selected after the page has become the destination and its effects have run, so an item is
    // chosen while the page shows. One step back must still leave the page, where on a list it
    // would have closed the item.
    scene->selection.set(task);
    kuv::drain_effects();
    EXPECT_TRUE(kuv::nav::back());
    kuv::drain_effects();
    EXPECT_NE(scene->destination.get_untracked().text(), "organize") << "a page is left at once";
}

// An undo that sorts a row elsewhere (the due date it took away) leaves
// every row of the item list showing its title.
TEST_F(SidebarTest, EveryRowShowsItsTitleAfterAnUndoSortsOneElsewhere) {
    std::vector<std::string> ids;
    for (const char* title : {"Alpha", "Bravo", "Charlie", "Delta"}) ids.push_back(create_in("inbox", DocumentKind::Task, title));
    scene->destination.set(Destination::parse("inbox"));
    // Does not use mount(), because undo has to be installed under the same owner and before the
    // sidebar, ahead of the edit that is to be undone.
    kuv::with_owner(owner, [&] {
        install_planner_undo(*scene);
        std::move(*planner_sidebar(*scene)).mount(root);
    });
    const kuv::NodeId list = kuv::tree::find_by_element_id("item_list").value();
    // The titles the rows show, in the list's order: each row's first label.
    const auto shown_titles = [&] {
        // The first run lets list changes already posted to the loop arrive, then all rows are
        // brought on display, and the second run finishes the work that showing them posts.
        // Without these the list could be read halfway through a change.
        kuv::testing::run_pending_jobs();
        headless->show_all_rows(list);
        kuv::testing::run_pending_jobs();
        std::vector<std::string> titles;
        const auto* sim = headless->list_sim(list);
        for (const std::uint64_t identity : sim->shown) {
            // The placeholders tell the failures apart: "<no cell>" is a row without a cell, "<no
            // label>" a cell with no label in it, and an empty string a label without text.
            std::string title = "<no cell>";
            if (const auto cell = sim->cells.find(identity); cell != sim->cells.end()) {
                title = "<no label>";
                // Goes depth first and returns true at the first label, which makes any_of stop;
                // later labels in the row cannot overwrite the title.
                std::function<bool(kuv::NodeId)> first_label = [&](kuv::NodeId id) {
                    const auto* node = headless->node(id);
                    if (!node) return false;
                    if (node->kind == "kuv.label") {
                        title = headless->node_text(id).value_or("");
                        return true;
                    }
                    return std::ranges::any_of(node->children, first_label);
                };
                first_label(cell->second.node);
            }
            titles.push_back(title);
        }
        return titles;
    };
    ASSERT_EQ(shown_titles(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta"}));

    scene->selection.set(ids.back());
    kuv::drain_effects();
    // Switches the schedule on for the selected task, Delta. No drain is needed here, since
    // shown_titles runs the pending work before it reads.
    kuv::testing::HeadlessTree::inject(kuv::tree::find_by_element_id("schedule").value(), kuv::Value(kuv::ev::SwitchChanged{true}));
    EXPECT_EQ(shown_titles(), (std::vector<std::string>{"Delta", "Alpha", "Bravo", "Charlie"})) << "a dated task sorts first";

    kuv::perform_history_command(kuv::HistoryCommand::Undo);
    // A field that is not set reads as an empty string, so this says that the undo took the due
    // date away and not merely that the order came back.
    EXPECT_EQ(held(ids.back()).get("due"), "");
    EXPECT_EQ(shown_titles(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta"}));
}

// The rules over documents alone, in English.
class SidebarRulesTest : public ::testing::Test {
protected:
    // The expected group title "Lists" is English text, so the English catalogue must be in place
    // before the entries are made.
    void SetUp() override { kuv::localization::install_app_catalogs("en", planner_catalog()); }
};

TEST_F(SidebarRulesTest, ListsGoUnderTheirGroupOrUnderLists) {
    struct Case {
        const char* name;
        Documents documents;
        std::vector<std::pair<std::string, std::string>> shown;  // group title and list title, in order
    };
    const std::string g = std::string(32, 'a');
    const std::string l = std::string(32, 'b');
    const std::string m = std::string(32, 'c');
    // A list stands under its parent when that is a live group. A parent in the trash, one that
    // does not exist or one that is itself a list all put it under "Lists", and a list in the
    // trash is not shown at all. The last case gives a real group that same title: B, without a
    // parent, and A, inside the group, show equal group titles yet belong to two runs.
    const Case cases[] = {
        {"trashed group", {{g, document(g, DocumentKind::Group, {{"title", "Home"}, {"trash", "1"}})},
                           {l, document(l, DocumentKind::List, {{"title", "Chores"}, {"parent", g}})}},
         {{"Lists", "Chores"}}},
        {"missing parent", {{l, document(l, DocumentKind::List, {{"title", "Chores"}, {"parent", g}})}},
         {{"Lists", "Chores"}}},
        {"parent is a list", {{l, document(l, DocumentKind::List, {{"title", "Chores"}, {"parent", m}})},
                              {m, document(m, DocumentKind::List, {{"title", "Other"}})}},
         {{"Lists", "Chores"}, {"Lists", "Other"}}},
        {"trashed list", {{l, document(l, DocumentKind::List, {{"title", "Chores"}, {"trash", "1"}})}}, {}},
        {"group titled Lists", {{g, document(g, DocumentKind::Group, {{"title", "Lists"}})},
                                {l, document(l, DocumentKind::List, {{"title", "A"}, {"parent", g}})},
                                {m, document(m, DocumentKind::List, {{"title", "B"}})}},
         {{"Lists", "B"}, {"Lists", "A"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> shown;
        std::size_t headers = 0;
        for (const auto& entry : sidebar::list_entries(share(c.documents))) {
            shown.emplace_back(entry.group_title, entry.title);
            headers += entry.opens_group ? 1 : 0;
        }
        EXPECT_EQ(shown, c.shown);
        // The pairs of titles cannot show where one run ends when both are titled "Lists", so this
        // case counts the headers too: 2, where entries merged by title would give 1.
        if (std::string_view(c.name) == "group titled Lists") {
            EXPECT_EQ(headers, 2u) << "each run opens with its header";
        }
    }
}

// Each thread keeps its own installation of the menus: a fresh runtime hands
// out the same keys again, so a key kept from another thread's runtime
// would name, and dispose, an unrelated owner here.
TEST_F(SceneTest, ThePlannerMenusOfOneThreadLeaveAnotherThreadsOwnersAlone) {
    kuv::testing::with_fresh_core([&](kuv::testing::FreshCore&) { install_planner_menus(*scene); });
    kuv::testing::with_fresh_core([&](kuv::testing::FreshCore&) {
        // Created before the menus are installed, so it can be given a key that the first core had
        // handed out for its own menus. If the second installation disposed such a leftover key,
        // the cleanup below would set the flag.
        const kuv::Owner bystander = kuv::with_owner(kuv::root_owner(), [] { return kuv::create_owner(); });
        bool disposed = false;
        kuv::on_cleanup(bystander, [&disposed] { disposed = true; });
        install_planner_menus(*scene);
        EXPECT_FALSE(disposed);
        EXPECT_EQ(kuv::menu::current_model().size(), 2u) << "File and Edit, published on this thread";
    });
}

TEST_F(SceneTest, EachLiveTagIsNamedOnceInByteOrderAsTheDocumentsChange) {
    const std::string a = create_in("inbox", DocumentKind::Task, "A", {{"tag:zebra", "1"}, {"tag:apple", "1"}});
    const std::string b = create_in("inbox", DocumentKind::Note, "B", {{"tag:apple", "1"}});
    const std::string c = create_in("inbox", DocumentKind::Task, "C", {{"tag:hidden", "1"}, {"trash", "1"}});
    // Shared with the effect that fills it, which keeps its own hold on the vector; the test reads
    // the latest names through this one.
    auto names = std::make_shared<std::vector<std::string>>();
    (void)count_runs([view = *scene, names] { *names = view.tag_names(); });
    // The steps build on each other. Apple is on A and B, so clearing it on A changes nothing and
    // clearing it on B removes it. C brings hidden back from the trash, A takes zebra with it when
    // it goes there, and B's new version adds "new", which leaves hidden and new.
    const std::vector<std::tuple<std::string, std::function<void()>, std::vector<std::string>>> steps = {
        {"as created", [] {}, {"apple", "zebra"}},
        {"cleared on one of two", [&] { scene->edit_field(a, "tag:apple", "0"); }, {"apple", "zebra"}},
        {"the last use cleared", [&] { scene->edit_field(b, "tag:apple", "0"); }, {"zebra"}},
        {"restored from the trash", [&] { scene->edit_field(c, "trash", "0"); }, {"hidden", "zebra"}},
        {"moved to the trash", [&] { scene->edit_field(a, "trash", "1"); }, {"hidden"}},
        {"another device's version",
         [&] {
             // The change is made on a copy under the other actor and put in as a whole document,
             // not as an edit of one field, so the names must follow that way in as well. A failed
             // ASSERT leaves just this step; the comparison after it still runs.
             Document merged = held(b);
             ASSERT_TRUE(merged.set(actor_b, "tag:new", "1").has_value());
             scene->put_document(merged);
         },
         {"hidden", "new"}},
    };
    for (const auto& [label, step, expected] : steps) {
        SCOPED_TRACE(label);
        step();
        kuv::drain_effects();
        EXPECT_EQ(*names, expected);
        // Counted from scratch, the held documents name the same tags.
        EXPECT_EQ(detail::Listing(scene->documents.get_untracked()).tag_names(), expected);
    }
}

TEST_F(SidebarRulesTest, KnownColoursTintTheirListsAndIrisTheRest) {
    EXPECT_EQ(sidebar::list_tint("mint"), kuv::Rgba::from_bytes(0x24, 0x87, 0x72));
    EXPECT_EQ(sidebar::list_tint("slate"), kuv::Rgba::from_bytes(0x73, 0x83, 0x96));
    // Iris stands in the loop with an empty and an unknown name because it is the fallback: all
    // three must give the same tint.
    for (const char* other : {"iris", "", "purple"}) EXPECT_EQ(sidebar::list_tint(other), kuv::Rgba::from_bytes(0x79, 0x65, 0xBE)) << other;
}

} // namespace
} // namespace ostrel::fixtures
