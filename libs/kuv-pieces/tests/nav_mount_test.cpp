/*
 * Mounts navigation sidebars into a headless tree and checks the nodes, commands and signal writes
 * that come of them. The fixture offers a standard sidebar of three items, an in-memory state
 * store and a set of capability levels, which a test can change before it mounts. Input goes in by
 * writing signals, injecting events at a node or calling nav::back, and drain_effects usually
 * follows so that the reactive effects have run before anything is read. Results come from node
 * props and children in headless, from the modifiers logged in record, and from the signals, the
 * store or the published toolbar items. Tests that need several fresh starts call TearDown and
 * SetUp themselves or give each case an owner of its own.
 */
#include "memory_nav_store.hpp"
#include "published_toolbar.hpp"
#include "sent_updates.hpp"

#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/pieces/container.hpp>
#include <kuv/pieces/group.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/list.hpp>
#include <kuv/pieces/nav_sidebar.hpp>
#include <kuv/pieces/nav_stack.hpp>
#include <kuv/pieces/toolbar.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/spec/navigation_props.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <map>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

// Holds what the mounted sidebar is bound to: the selection, the badge text and the store. The
// helpers build the standard piece, mount it and read back what the tree and the record show. The
// signals live in the base fixture's owner, so they have to be created anew after each SetUp.
class NavMountTest : public CoreTest {
protected:
    // The base goes first because level() writes into record and the signals need owner, neither
    // of which this class creates. The store has to be installed before a test mounts a sidebar
    // with a state id, since the saved key is restored during the mount.
    void SetUp() override {
        CoreTest::SetUp();
        nav::reset();
        NavStateStore::install(store);
        // The levels of the GTK renderer.
        for (const Cap cap : {Cap::NavSplit, Cap::NavTabs, Cap::NavContentList, Cap::Toolbar}) level(cap, SupportLevel::Native);
        for (const Cap cap : {Cap::NavTabsAdaptive, Cap::NavRepresent}) level(cap, SupportLevel::Unsupported);
        level(Cap::NavReorder, SupportLevel::Partial);
        // An empty string means that nothing is selected, so a split sidebar mounted on this
        // signal has to choose an item by itself. emplace also replaces the signals of an earlier
        // SetUp when a test restarts the fixture in its body.
        selection.emplace(create_signal(owner, std::string()));
        badge.emplace(create_signal(owner, std::string("3")));
    }
    // Tests with several cases call this and then SetUp to start over. That does not touch closed,
    // which is built with the fixture object and keeps its keys across a restart, including those
    // pushed while the old pages are disposed here.
    void TearDown() override {
        NavStateStore::install(nullptr);
        CoreTest::TearDown();
        nav::reset();
    }

    // Overwrites one entry of the capability table, indexed by the enum's value. SetUp writes the
    // default levels again, so a test that restarts the fixture must call this after SetUp, and
    // before the mount it should influence.
    void level(Cap cap, SupportLevel level) { record->capabilities[static_cast<std::size_t>(cap)] = level; }
    // The destination registers its cleanup with the owner that is current while the page is
    // built. The key therefore lands in closed when that page's owner is disposed, which lets a
    // test tell a released page from one that was kept.
    NavItem<std::string> item(const std::string& key) {
        return NavItem<std::string>(key, "T" + key).destination([this, key] {
            on_cleanup(current_owner(), [this, key] { closed.push_back(key); });
            return erase(label("page " + key));
        });
    }
    // Items "a" and "b" under "Lists", then "c" with a badge.
    NavSidebar<std::string> sidebar(std::optional<NavMode> style) {
        // The rows get the indexes 0 for "a", 1 for "b" and 2 for "c", which the tests use in
        // injected events and expected updates. The badge is a closure that reads its signal, so
        // writing the signal reaches a mounted sidebar. A style of nullopt leaves the choice of
        // mode to the sidebar.
        return NavSidebar<std::string>()
            .section("Lists", {item("a"), item("b")})
            .item(item("c").badge([this] { return badge->get(); }))
            .selected_by(Binding<std::string>::of(*selection))
            .title("Planner")
            .style(style);
    }
    NodeId mount(NavSidebar<std::string> piece) { return mount(owner, std::move(piece)); }
    // Mounting inside the given scope ties the sidebar's effects to that owner, so a test can
    // dispose one case without ending the fixture. The drain lets the first effects settle, such
    // as the choice of the first item, before the caller looks at the tree.
    NodeId mount(Owner scope, NavSidebar<std::string> piece) {
        const NodeId nav = with_owner(scope, [&] { return std::move(piece).mount(root); });
        drain_effects();
        return nav;
    }
    // Throws when no node has this id. With native reordering the row list is found as
    // "nav_reorder_list" instead, so tests that raise that level look it up themselves.
    NodeId menu() { return tree::find_by_element_id("nav_menu").value(); }
    // The label of each page under the navigation node after the sidebar page.
    std::vector<std::string> destinations(NodeId nav) {
        // Starts at 1 because child 0 is the sidebar page. A list column with a page of its own
        // sits at index 1 and would be counted here as well, so this suits sidebars without such a
        // page.
        std::vector<std::string> out;
        const auto& pages = headless->node(nav)->children;
        for (std::size_t i = 1; i < pages.size(); ++i) {
            const auto content = tree::first_child(pages[i]);
            out.push_back(content ? headless->node_text(*content).value() : "<empty>");
        }
        return out;
    }
    // The commands of one kind the node was sent, in order.
    template <class Command>
    std::vector<Command> commands_to(NodeId nav) {
        // The record logs modifiers for any node, so an entry counts if it holds a NavCommand,
        // that command is the wanted alternative, and its target is this node. An entry of another
        // type gives a null pointer and is passed over.
        std::vector<Command> sent;
        for (const auto& [target, modifier] : record->modifiers) {
            const auto* command = modifier.template get<NavCommand>();
            const auto* wanted = command ? std::get_if<Command>(command) : nullptr;
            if (wanted && target == nav) sent.push_back(*wanted);
        }
        return sent;
    }
    std::vector<NavMenuUpdate> menu_updates() {
        // Collects from the whole log, including what the mount itself sent. A test that wants the
        // effect of one step clears record->modifiers before that step.
        std::vector<NavMenuUpdate> out;
        for (const auto& [target, modifier] : record->modifiers) {
            if (const auto* update = modifier.get<NavMenuUpdate>(); update && target == menu()) out.push_back(*update);
        }
        return out;
    }

    // Shared with the installed NavStateStore, so a test can plant a saved key in values before
    // the mount and read there what the sidebar wrote.
    std::shared_ptr<MemoryNavStore> store = std::make_shared<MemoryNavStore>();
    std::optional<Signal<std::string>> selection;
    std::optional<Signal<std::string>> badge;
    // Keys of the released pages in the order in which their owners were disposed.
    std::vector<std::string> closed;
};

TEST_F(NavMountTest, BuildsTheNodePagesAndRowsAndShowsTheFirstItem) {
    const NodeId nav = mount(sidebar(NavMode::Split));

    const auto* node = headless->node(nav);
    // An assertion rather than an expectation, because the props are dereferenced right after and
    // a node of another kind would not carry NavProps.
    ASSERT_EQ(node->kind, "kuv.nav");
    const NavProps& props = *node->props.get<NavProps>();
    EXPECT_EQ(props.style, NavStyle::split);
    EXPECT_EQ(props.title, "Planner");
    EXPECT_FALSE(props.automatic) << "a style was asked for";
    EXPECT_TRUE(props.toggle);
    EXPECT_FALSE(props.search.has_value());
    const NodeId sidebar_page = node->children.at(0);
    EXPECT_EQ(*headless->node(sidebar_page)->props.get<NavPageProps>(),
              (NavPageProps{"Planner", false, 0, NavPane::Sidebar}));
    const auto holder = tree::first_child(sidebar_page);
    ASSERT_TRUE(holder);
    EXPECT_EQ(tree::first_child(*holder), menu()) << "the rows sit in a node that fills the page";
    std::vector<NavMenuItem> rows = headless->node(menu())->props.get<NavMenuProps>()->items;
    // A section's name stands on its first row and not on the rest: "Lists" is on Ta and absent
    // from Tb. Tc lies outside the section and carries the badge signal's current text, "3".
    EXPECT_THAT(rows, ElementsAre(NavMenuItem{"Ta", std::nullopt, std::nullopt, std::nullopt, "Lists", std::nullopt, std::nullopt, {}},
                                  NavMenuItem{"Tb", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
                                  NavMenuItem{"Tc", std::nullopt, "3", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}}));

    EXPECT_EQ(selection->get_untracked(), "a") << "nothing selected: the first item is";
    EXPECT_THAT(destinations(nav), ElementsAre("page a"));
    EXPECT_EQ(headless->node(node->children.at(1))->props.get<NavPageProps>()->pane, NavPane::Detail);
}

// Lays its one child out at the size the child takes for one proposal.
class ProposingParent final : public LayoutDelegate {
public:
    explicit ProposingParent(Proposal proposal) : m_proposal(proposal) {}
    // Ignores the proposal it is handed and passes on the fixed one, which is how a test controls
    // exactly what the child is offered. Without a child there is nothing to measure and the size
    // is zero.
    Size measure(Subview& subviews, Children children, Proposal) const override {
        return children.empty() ? Size{} : subviews.measure(children.front(), m_proposal);
    }
    // Measures again with the same proposal, so the child is placed at the size reported by
    // measure and not stretched to the rectangle the parent was given.
    void place(Subview& subviews, Children children, Rect) const override {
        if (children.empty()) return;
        const Size size = subviews.measure(children.front(), m_proposal);
        subviews.place(children.front(), {0, 0, size.width, size.height});
    }

private:
    Proposal m_proposal;
};

// The navigation node takes the size it is offered, and 480 by 640 where
// it is offered none.
TEST_F(NavMountTest, TheNavigationNodeTakesTheSizeOfferedAndAPortraitOneWhereNone) {
    struct Case {
        Proposal offered;
        Rect frame;
    };
    // The two axes fall back independently. An offer of 300 with no height gives 300 by 640, and
    // no width with a height of 200 gives 480 by 200, so a default on one axis must not replace an
    // offer on the other.
    for (const Case& c : {Case{{}, {0, 0, 480, 640}}, Case{{300.0, std::nullopt}, {0, 0, 300, 640}},
                          Case{{std::nullopt, 200.0}, {0, 0, 480, 200}}, Case{{300.0, 200.0}, {0, 0, 300, 200}}}) {
        SCOPED_TRACE(::testing::Message() << c.offered.width.value_or(-1) << " by " << c.offered.height.value_or(-1));
        // The holder and the sidebar belong to an owner of this case, so both can be taken down
        // before the next case mounts its own under the same root.
        const Owner scope = with_owner(owner, [] { return create_owner(); });
        const NodeId holder = with_owner(scope, [&] { return create_layout_child(root, std::make_shared<ProposingParent>(c.offered)); });
        const NodeId nav = with_owner(scope, [&] { return sidebar(NavMode::Split).mount(holder); });
        // The mount here goes straight to the holder and not through the fixture's helper, and the
        // frame is read only after this layout pass.
        tree::relayout();
        EXPECT_EQ(tree::frame(nav), c.frame);
        // The owner goes first, which ends the effects of the sidebar, and then the holder's nodes
        // leave the tree.
        dispose_owner(scope);
        tree::remove_and_layout(holder);
    }
}

// The list column is built once in a page of its own between the rows and
// the destination, and shows only for the keys it is for.
TEST_F(NavMountTest, TheListColumnIsBuiltOnceAndShowsForTheKeysItIsFor) {
    int built = 0;
    // The builder counts its runs, and the predicate accepts "a" and "b" but refuses "c". The key
    // changes below therefore cross the border twice without giving a reason to build the column
    // again.
    auto column = NavListColumn<std::string>([&built] {
                      ++built;
                      return erase(label("the list"));
                  }, 370.0)
                      .shown_for([](const std::string& key) { return key != "c"; });
    const NodeId nav = mount(sidebar(NavMode::Split).list_column(std::move(column)).sidebar_width(300));

    const auto* props = headless->node(nav)->props.get<NavProps>();
    EXPECT_EQ(props->list_column_width, 370.0);
    EXPECT_TRUE(props->list_column_shown);
    EXPECT_EQ(props->sidebar_width, 300.0) << "the sidebar's width goes to the host";
    const NodeId list_page = headless->node(nav)->children.at(1);
    EXPECT_EQ(headless->node(list_page)->props.get<NavPageProps>()->pane, NavPane::Content);
    EXPECT_EQ(headless->node_text(tree::first_child(list_page).value()), "the list");

    // From "a" to "b" the predicate stays true, so no command may be sent. Moving to "c" then
    // turns it false and moving back to "a" turns it true, which gives exactly the two commands
    // expected below.
    selection->set("b");
    drain_effects();
    EXPECT_TRUE(commands_to<nav_command::ShowContentList>(nav).empty()) << "still shown: nothing to send";
    selection->set("c");
    // Drained between the two writes so that the effects run while "c" is selected. With one drain
    // at the end they would see "a" alone, for which the column is already shown.
    drain_effects();
    selection->set("a");
    drain_effects();
    EXPECT_THAT(commands_to<nav_command::ShowContentList>(nav),
                ElementsAre(nav_command::ShowContentList{false}, nav_command::ShowContentList{true}));
    EXPECT_EQ(built, 1) << "the column is not built again for a new key";
}

// Where the toolkit has no list column, the list is the page of the keys it
// shows for, and an open entry of it in the split mode locks the back step.
TEST_F(NavMountTest, WithoutAColumnTheListIsThePageOfItsKeysAndAnOpenEntryLocksBack) {
    // Replaces the native level from SetUp before the mount, so the list has to take the place of
    // the destination page for "a" and "b".
    level(Cap::NavContentList, SupportLevel::Unsupported);
    const auto entry_open = create_signal(owner, false);
    auto column = NavListColumn<std::string>([] { return erase(label("the list")); }, 370.0)
                      .shown_for([](const std::string& key) { return key != "c"; })
                      .detail_binding(Binding<bool>::of(entry_open));
    const NodeId nav = mount(sidebar(NavMode::Split).list_column(std::move(column)));
    EXPECT_FALSE(headless->node(nav)->props.get<NavProps>()->list_column_width) << "no column of its own";
    EXPECT_THAT(destinations(nav), ElementsAre("the list"));

    selection->set("c");
    drain_effects();
    EXPECT_THAT(destinations(nav), ElementsAre("page c")) << "a key the list is not for keeps its destination";

    // The lock needs two things at once: an open entry and a key the list is shown for. With "c"
    // selected the second is missing. Selecting "b" while the entry is still open completes the
    // pair and sends true, and closing the entry sends false.
    entry_open.set(true);
    drain_effects();
    EXPECT_TRUE(commands_to<nav_command::LockBack>(nav).empty()) << "the list is not shown for this key";
    selection->set("b");
    drain_effects();
    entry_open.set(false);
    drain_effects();
    EXPECT_THAT(commands_to<nav_command::LockBack>(nav),
                ElementsAre(nav_command::LockBack{true}, nav_command::LockBack{false}));
}

TEST_F(NavMountTest, TheAccessoryStandsAboveTheRowsAndTheFooterBelowThem) {
    const NodeId nav = mount(sidebar(NavMode::Split)
                                 .accessory([] { return erase(label("above")); })
                                 .footer([] { return erase(label("below")); }));
    // Labels and the menu under the sidebar page, depth first.
    std::vector<std::string> order;
    // A std::function, since the lambda has to call itself by name. It notes a node before its
    // children and visits siblings in tree order, so the resulting list gives the order in which
    // the three parts stand. Other kinds of node are not noted, but their children are still
    // visited.
    std::function<void(NodeId)> walk = [&](NodeId at) {
        const auto* node = headless->node(at);
        if (node->kind == "kuv.nav_menu") order.push_back("rows");
        else if (node->kind == "kuv.label") order.push_back(headless->node_text(at).value());
        for (const NodeId child : node->children) walk(child);
    };
    walk(headless->node(nav)->children.at(0));
    EXPECT_THAT(order, ElementsAre("above", "rows", "below"));
}

TEST_F(NavMountTest, AnInlineSearchWritesWhatTheUserTypesIntoItsBinding) {
    const auto query = create_signal(owner, std::string("mi"));
    SidebarSearch search(Binding<std::string>::of(query), "Find", SearchPlacement::Inline);
    // The function gets the query's text and returns the proposals for it. With the starting query
    // "mi" it gives "mi" + "lk" = "milk", which shows that the suggestions in the props were
    // computed for the bound text.
    search.suggestions = std::make_shared<const std::function<std::vector<std::string>(const std::string&)>>(
        [](const std::string& text) { return std::vector<std::string>{text + "lk"}; });
    const NodeId nav = mount(sidebar(std::nullopt).layout(NavLayout::Tabs).search(std::move(search)));
    const NavProps& props = *headless->node(nav)->props.get<NavProps>();
    EXPECT_TRUE(props.automatic) << "no style was asked for";
    EXPECT_FALSE(props.toggle) << "tabs have no sidebar to show or hide";
    ASSERT_TRUE(props.search.has_value());
    EXPECT_EQ(props.search->query, "mi");
    EXPECT_EQ(props.search->prompt, "Find");
    EXPECT_FALSE(props.search->in_toolbar);
    EXPECT_THAT(props.search->suggestions, ElementsAre("milk"));
    // Stands in for the user's typing. The event arrives at the navigation node, and the new text
    // must end up in the signal behind the binding.
    HeadlessTree::inject(nav, Value(ev::SearchChanged{"milk"}));
    drain_effects();
    EXPECT_EQ(query.get_untracked(), "milk");
}

TEST_F(NavMountTest, ChoosingARowWritesTheSelectionAndReplacesThePage) {
    const NodeId nav = mount(sidebar(NavMode::Split));

    // Index 2 is the row of "c", since rows are counted across the section border.
    HeadlessTree::inject(menu(), Value(ev::Selected{2}));
    drain_effects();
    EXPECT_EQ(selection->get_untracked(), "c");
    EXPECT_THAT(destinations(nav), ElementsAre("page c"));
    EXPECT_THAT(closed, ElementsAre("a")) << "the page that went is released";

    // Drops what the mount and the first choice sent, so that the updates read below belong to the
    // write of "b". The last of them must be a Select with index 1, the row of "b".
    record->modifiers.clear();
    selection->set("b");
    drain_effects();
    EXPECT_THAT(destinations(nav), ElementsAre("page b"));
    const auto updates = menu_updates();
    ASSERT_FALSE(updates.empty());
    const auto* select = std::get_if<nav_menu_update::Select>(&updates.back());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->index, 1u) << "a selection written elsewhere is mirrored in the menu";
}

TEST_F(NavMountTest, ABadgeChangeReachesTheMenuRows) {
    mount(sidebar(NavMode::Split));
    record->modifiers.clear();

    badge->set("4");
    drain_effects();
    const auto updates = menu_updates();
    // Other updates may be sent next to it, so the one with the rows is searched for and not
    // expected at a fixed place. It carries the full row list and the selected index, which is
    // still 0 for "a" as the badge alone changed.
    const auto found = std::ranges::find_if(updates, [](const NavMenuUpdate& update) {
        return std::holds_alternative<nav_menu_update::Items>(update);
    });
    ASSERT_NE(found, updates.end());
    const auto& items = std::get<nav_menu_update::Items>(*found);
    EXPECT_EQ(items.items.at(2).badge, "4");
    EXPECT_EQ(items.selected, 0u);
}

TEST_F(NavMountTest, TheSavedSelectionIsRestoredAndSaved) {
    struct Case {
        std::optional<std::string> saved;
        std::string selected;
    };
    // The first pair shows a restored key. For "zzz" no item matches, the selection stays empty,
    // the first item "a" is chosen, and that choice then replaces "zzz" in the store.
    const Case cases[] = {
        {"b", "b"},
        {"zzz", "a"},           // no such item: left as it was, then the first is chosen
        {"", "a"},              // cleared, then the first is chosen
        {std::nullopt, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.value_or("<none>"));
        // Restarts the fixture so that the selection is empty again and no earlier sidebar is
        // mounted when the case begins. The saved key is planted after that and before the mount
        // that reads it.
        TearDown();
        SetUp();
        if (c.saved) store->values["groups"] = *c.saved;
        mount(sidebar(NavMode::Split).remembered_as("groups"));
        EXPECT_EQ(selection->get_untracked(), c.selected);
        EXPECT_EQ(store->values["groups"], c.selected);
    }

    // The sidebar of the last case is still mounted, so this checks that a later change is saved
    // too and not just the choice made at the mount.
    selection->set("c");
    drain_effects();
    EXPECT_EQ(store->values["groups"], "c");
}

TEST_F(NavMountTest, WithoutAStateIdTheStoreIsNeitherReadNorWritten) {
    store->values["groups"] = "b";
    mount(sidebar(NavMode::Split));
    selection->set("c");
    drain_effects();
    // Compares the whole map, so an entry written under some other id would fail the test as well
    // as a changed "groups".
    EXPECT_THAT(store->values, ElementsAre(std::pair<const std::string, std::string>("groups", "b")));
}

TEST_F(NavMountTest, TheStackModeSelectsNothingByItself) {
    // Unlike the split mode, a stack may show its rows alone, so an empty selection stays empty
    // and there is no page after the sidebar's.
    const NodeId nav = mount(sidebar(NavMode::Stack));
    EXPECT_EQ(selection->get_untracked(), "");
    EXPECT_TRUE(destinations(nav).empty());
}

// With the three columns the list column needs an item even in a stack.
TEST_F(NavMountTest, AStackWithAListColumnSelectsTheFirstItem) {
    mount(sidebar(NavMode::Stack).list_column(NavListColumn<std::string>([] { return erase(label("the list")); }, 370.0)));
    EXPECT_EQ(selection->get_untracked(), "a");
}

TEST_F(NavMountTest, TheSwitchingModeOpensEveryPageInItemOrder) {
    // Selected before the mount, and not the first item on purpose: pages ordered by selection, or
    // a fallback to the first item, would both show up in the expectations.
    selection->set("b");
    const NodeId nav = mount(sidebar(NavMode::Switching));
    EXPECT_THAT(destinations(nav), ElementsAre("page a", "page b", "page c"));
    EXPECT_EQ(selection->get_untracked(), "b");
}

// A toolkit that shows the modes only in part reports the one it switched
// to; one that represents none (the GTK levels) has nothing to report.
TEST_F(NavMountTest, ThePresentationTheToolkitReportsIsAppliedOnlyWhereItRepresentsModesInPart) {
    struct Case {
        const char* name;
        SupportLevel represent;
        std::vector<std::string> after_report;
    };
    const std::vector<Case> cases{
        {"partial", SupportLevel::Partial, {"page a", "page b", "page c"}},
        {"unsupported", SupportLevel::Unsupported, {"page a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Comes after SetUp, which would otherwise put the level back to Unsupported.
        level(Cap::NavRepresent, c.represent);
        // No style is asked for, so the mode is open to what the toolkit reports. It begins as a
        // split, which shows one page for the first item.
        const NodeId nav = mount(sidebar(std::nullopt));
        ASSERT_THAT(destinations(nav), ElementsAre("page a")) << "split at first";

        HeadlessTree::inject(nav, Value(ev::Clicked{}));
        drain_effects();
        EXPECT_THAT(destinations(nav), ElementsAre("page a")) << "other events pass by";

        HeadlessTree::inject(nav, Value(ev::PresentationChanged{9}));
        drain_effects();
        EXPECT_THAT(destinations(nav), ElementsAre("page a")) << "a byte that names no mode is ignored";

        // The switching mode opens a page for each item, so the number of pages tells whether the
        // report was applied: three pages where modes are represented in part, still one where
        // they are not represented.
        HeadlessTree::inject(nav, Value(ev::PresentationChanged{nav_mode_byte(NavMode::Switching)}));
        drain_effects();
        EXPECT_THAT(destinations(nav), ::testing::ElementsAreArray(c.after_report));
    }
}

TEST_F(NavMountTest, TheRowListCarriesTheDragRulesOnlyWhereRowsAreReorderedNatively) {
    // Makes a new piece on each call, because mounting consumes it and the test mounts one per
    // support level. The handler does nothing, as no row is dragged here.
    const auto draggable = [this] {
        NavReorderDrag<std::string> drag;
        drag.mobility = std::make_shared<const NavMobilityFn<std::string>>([](const std::string&) { return NavMobility::Movable; });
        drag.handler = std::make_shared<const NavReorderHandler<std::string>>([](std::string, std::string) {});
        return sidebar(NavMode::Split).draggable(drag);
    };
    // The id of the row list tells the two outcomes apart: "nav_reorder_list" where the toolkit
    // reorders rows natively, and the plain "nav_menu" where it does not, even though the same
    // drag setting was given.
    level(Cap::NavReorder, SupportLevel::Native);
    mount(draggable());
    EXPECT_TRUE(tree::find_by_element_id("nav_reorder_list").has_value());

    TearDown();
    SetUp();
    level(Cap::NavReorder, SupportLevel::Unsupported);
    mount(draggable());
    EXPECT_TRUE(tree::find_by_element_id("nav_menu").has_value()) << "the drag setting is dropped";
}

TEST_F(NavMountTest, TabsReachTheNodeAndTheirAddButtonReachesTheUser) {
    std::vector<Event> heard;
    const NodeId nav = mount(sidebar(NavMode::Split)
                                 .tabs(NavSidebarTabs{"New list", NewTabButton::Shown})
                                 .on_node_event([&](const Value& value) {
                                     if (const auto* custom = value.get<ev::Custom>()) heard.emplace_back(*custom);
                                 }));
    const auto& tabs = headless->node(nav)->props.get<NavProps>()->tabs;
    ASSERT_TRUE(tabs.has_value());
    EXPECT_TRUE(tabs->new_tab_button);
    EXPECT_EQ(tabs->new_tab_label, "New list");
    // No drain follows before the check: the handler has to be called during the injection itself.
    HeadlessTree::inject(nav, Value(ev::Custom{"kuv:tab-new", "", 0}));
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_EQ(heard.front().get<ev::Custom>()->name, "kuv:tab-new");

    // The tabs reference above points into the first tree's props, so it must not be used from
    // here on. A sidebar built without tabs leaves that field empty.
    TearDown();
    SetUp();
    EXPECT_FALSE(headless->node(mount(sidebar(NavMode::Split)))->props.get<NavProps>()->tabs.has_value());
}

TEST_F(NavMountTest, ProgressIsMappedOntoTheItemsAndSentAgainWhenTheRowsChange) {
    using Pairs = std::vector<std::pair<std::string, std::optional<double>>>;
    // One pair for each rule. "b" at 1.5 is cut to 1.0, "a" at -2.0 is raised to 0.0, the NaN of
    // "c" becomes an entry that shows no progress, and "gone" matches no item and is left out.
    const auto fractions = create_signal(owner, Pairs{{"b", 1.5}, {"gone", 0.5}, {"a", -2.0}, {"c", std::nan("")}});
    mount(sidebar(NavMode::Split).progress([fractions] { return fractions.get(); }));
    // Returns the progress lists sent since the previous call and then clears the whole record, so
    // each use below sees just the step before it.
    const auto progress = [this] {
        std::vector<std::vector<NavProgressEntry>> sent;
        for (const auto& update : sent_updates<NavMenuUpdate>(*record, menu()))
            if (const auto* entries = std::get_if<nav_menu_update::Progress>(&update)) sent.push_back(entries->entries);
        record->modifiers.clear();
        return sent;
    };
    // Entries name their row by index and keep the order of the pairs, not of the rows: "b" is 1,
    // then "a" is 0, then "c" is 2.
    const std::vector<NavProgressEntry> first{{1, true, 1.0}, {0, true, 0.0}, {2, false, 0.0}};
    EXPECT_THAT(progress(), ElementsAre(first)) << "clamped, non-finite shown as none, other keys left out";

    fractions.set(Pairs{{"c", 0.25}});
    drain_effects();
    EXPECT_THAT(progress(), ElementsAre(std::vector<NavProgressEntry>{{2, true, 0.25}}));

    // A new badge sends the rows again, and the progress has to follow them although the fractions
    // did not change. Writing equal fractions afterwards must send nothing.
    badge->set("9");
    drain_effects();
    EXPECT_THAT(progress(), ElementsAre(std::vector<NavProgressEntry>{{2, true, 0.25}})) << "new rows, progress again";
    fractions.set(Pairs{{"c", 0.25}});
    drain_effects();
    EXPECT_TRUE(progress().empty()) << "nothing changed";
}

TEST_F(NavMountTest, TheMenusOpenStateIsShownFollowedAndOpenedOnRequest) {
    const auto open = create_signal(owner, false);
    std::size_t opened = 0;
    // The first function reads the menu's open state and the second is called when opening is
    // requested. Reading through the signal lets a change from elsewhere reach the menu as well.
    mount(sidebar(NavMode::Split).menu_extras(NavMenuToggle{[open] { return open.get(); }, [&] {
        ++opened;
        open.set(true);
    }}));
    const auto toggles = [this] {
        auto sent = sent_updates<NavMenuToggled>(*record, menu());
        record->modifiers.clear();
        return sent;
    };
    EXPECT_THAT(toggles(), ElementsAre(NavMenuToggled{false})) << "shown from the start";

    HeadlessTree::inject(menu(), Value(ev::ToggleRequested{}));
    drain_effects();
    EXPECT_EQ(opened, 1U);
    // One update goes with the request and one with the change of the signal. The steps below show
    // the two apart: a request to an already open menu brings a single true, and closing it
    // through the signal brings a single false.
    EXPECT_THAT(toggles(), ElementsAre(NavMenuToggled{true}, NavMenuToggled{true}));

    HeadlessTree::inject(menu(), Value(ev::ToggleRequested{}));
    EXPECT_EQ(opened, 1U) << "an open menu is not opened again";
    open.set(false);
    drain_effects();
    EXPECT_THAT(toggles(), ElementsAre(NavMenuToggled{true}, NavMenuToggled{false}));
}

TEST_F(NavMountTest, AKeptSelectionStaysWithItsPageAfterItsItemLeft) {
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "not kept");
        TearDown();
        SetUp();
        // The restart leaves closed as it was and disposing the pages of the previous case adds to
        // it, so it is emptied for the exact comparisons below.
        closed.clear();
        const auto keys = create_signal(owner, std::vector<std::string>{"a", "draft"});
        auto piece = NavSidebar<std::string>()
                         .dynamic_section("Lists", [this, keys] {
                             std::vector<NavItem<std::string>> items;
                             for (const auto& key : keys.get()) items.push_back(item(key));
                             return items;
                         })
                         .selected_by(Binding<std::string>::of(*selection))
                         .style(NavMode::Split);
        if (kept) piece = std::move(piece).keep([](const std::string& key) { return key == "draft"; });
        selection->set("draft");
        const NodeId nav = mount(std::move(piece));
        EXPECT_THAT(destinations(nav), ElementsAre("page draft"));

        // Takes away the selected item. With the keep rule, "draft" stays selected and its page is
        // not even rebuilt, which the empty closed list proves. Without it the page is released
        // and the selection ends at "a".
        keys.set({"a"});
        drain_effects();
        if (kept) {
            EXPECT_EQ(selection->get_untracked(), "draft");
            EXPECT_THAT(destinations(nav), ElementsAre("page draft"));
            EXPECT_TRUE(closed.empty());
        } else {
            EXPECT_EQ(selection->get_untracked(), "a") << "cleared, then the first item";
            EXPECT_THAT(destinations(nav), ElementsAre("page a"));
            EXPECT_THAT(closed, ElementsAre("draft"));
        }
    }
}

TEST_F(NavMountTest, TheMenuCarriesEachItemsDragFlagsWhereRowsAreReorderedNatively) {
    level(Cap::NavReorder, SupportLevel::Native);
    // Gives each row a different mobility, so the two flag lists expected below can be told apart
    // row by row: "a" is fixed, "b" is sorted and "c" is movable.
    const auto mobility = std::make_shared<const NavMobilityFn<std::string>>([](const std::string& key) {
        return key == "a" ? NavMobility::Fixed : key == "b" ? NavMobility::Sorted : NavMobility::Movable;
    });
    NavRegroupDrag<std::string> regroup{mobility, std::make_shared<const NavRegroupHandler<std::string>>([](auto) {})};
    mount(sidebar(NavMode::Split).draggable(regroup));
    const NodeId list = tree::find_by_element_id("nav_reorder_list").value();
    // The first list is false for the fixed row and true for the other two. The second is true for
    // the sorted row alone.
    const NavMenuDragFlags regrouped{{false, true, true}, {false, true, false}};
    EXPECT_EQ(headless->node(list)->props.get<NavMenuProps>()->drag, regrouped);
    record->modifiers.clear();
    // Any change to the rows will do here. The first update to the list must be the new rows, with
    // the same flags beside them, since std::get throws for another kind of update.
    badge->set("5");
    drain_effects();
    const auto updates = sent_updates<NavMenuUpdate>(*record, list);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(std::get<nav_menu_update::Items>(updates.front()).drag, regrouped) << "recomputed with the rows";

    TearDown();
    SetUp();
    level(Cap::NavReorder, SupportLevel::Native);
    // The same mobility under the plain reorder rule: the first list stays as before, but the
    // second is empty, even though "b" still reports itself as sorted.
    NavReorderDrag<std::string> reorder{mobility, std::make_shared<const NavReorderHandler<std::string>>([](auto, auto) {})};
    mount(sidebar(NavMode::Split).draggable(reorder));
    const auto* props = headless->node(tree::find_by_element_id("nav_reorder_list").value())->props.get<NavMenuProps>();
    EXPECT_EQ(props->drag, (NavMenuDragFlags{{false, true, true}, {}})) << "sorted belongs to the regroup rule";
}

// The list column's binding says whether an entry of the list is open: the
// back step closes that entry first and keeps the selected key, unless the
// list is not shown for the key.
TEST_F(NavMountTest, TheBackStepClosesAnOpenEntryOfTheListBeforeTheSelection) {
    const auto entry_open = create_signal(owner, true);
    auto column = NavListColumn<std::string>([] { return erase(label("the list")); }, 370.0)
                      .shown_for([](const std::string& key) { return key != "c"; })
                      .detail_binding(Binding<bool>::of(entry_open));
    mount(sidebar(NavMode::Split).list_column(std::move(column)));
    ASSERT_EQ(selection->get_untracked(), "a");

    // nav::back returns true when something took the step. The first call finds an open entry and
    // writes false to its binding, and the second finds none and clears the selection.
    EXPECT_TRUE(nav::back());
    drain_effects();
    EXPECT_FALSE(entry_open.get_untracked()) << "the open entry closes first";
    EXPECT_EQ(selection->get_untracked(), "a") << "and the list stays";
    EXPECT_TRUE(nav::back());
    drain_effects();
    // The selection stays empty after the drain, although this is the split mode: leaving by the
    // back step is not answered by choosing the first item again.
    EXPECT_EQ(selection->get_untracked(), "") << "with no entry open, back leaves the list";

    // The entry is open again, but the list is not shown for "c". The step must therefore go past
    // the entry, clear the selection and leave the binding true.
    selection->set("c");
    entry_open.set(true);
    drain_effects();
    EXPECT_TRUE(nav::back());
    drain_effects();
    EXPECT_EQ(selection->get_untracked(), "") << "a key the list is not shown for";
    EXPECT_TRUE(entry_open.get_untracked());
}

// The page type for the NavStack inside the list column. Its name serves as route segment and
// title alike, so a page named "opened" can be recognised by searching the current route for that
// word.
struct ListPage {
    std::string name;
    std::string segment() const { return name; }
    std::string title() const { return name; }
    // Accepts any text and never returns nullopt, so turning a page into its segment and back
    // gives an equal page.
    static std::optional<ListPage> from_segment(std::string_view segment) { return ListPage{std::string(segment)}; }
    friend bool operator==(const ListPage&, const ListPage&) = default;
};

// A List of one row that puts an item in the window's bar.
AnyPieceBox entry_rows() {
    using Entries = List<std::string, std::string>;
    // A single row whose key is its own value. The toolbar item is attached inside the row
    // builder, so it does not exist until the row is built, and the id lets the test find the list
    // and ask for its rows.
    return erase(Entries(ListSource<std::string, std::string>([] { return std::vector<std::string>{"x"}; },
                                                              [](const std::string& key) { return key; }),
                         [](const RowSignals<std::string, std::string>&) {
                             return erase(label("row") | with_toolbar({ToolbarItem::button("row_entry", "Row", [] {})}));
                         })
                 | id("entry_rows"));
}

// What the list column holds routes, and what it puts in the window's bar
// shows, under the column's own gate: while the column shows, and, but in
// the split mode, while no entry is open over it; so does what the rows of
// a List in it put there, built later. What it builds in its window's own
// scope shows while it is mounted. Mounted where no window is being built,
// all of it is in the main window's bar.
TEST_F(NavMountTest, TheListColumnRoutesAndShowsItsItemsWhileItShowsAndNoEntryCoversIt) {
    struct Case {
        const char* name;
        NavMode mode;
        std::string key;
        bool entry_open;
        bool gate_open;
    };
    // The gate is open when the list is shown for the key and either the mode is split or no entry
    // is open. In the third case the key "a" passes, but the mode is a stack and an entry is open,
    // so the gate is closed. In the last the key "c" closes it whatever the mode.
    const std::vector<Case> cases{
        {"split, an entry open beside the list", NavMode::Split, "a", true, true},
        {"stack, no entry open", NavMode::Stack, "a", false, true},
        {"stack, an entry open over the list", NavMode::Stack, "a", true, false},
        {"a key the list is not shown for", NavMode::Split, "c", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The signals and the sidebar of a case share this owner, so one disposal ends them
        // together and the next case starts with an empty bar.
        const Owner scope = with_owner(owner, [] { return create_owner(); });
        const auto entry_open = with_owner(scope, [] { return create_signal(current_owner(), false); });
        // The stack starts with one page already open, so its segment is part of the route as long
        // as the list column takes part in routing.
        const auto pages = with_owner(scope, [] { return create_signal(current_owner(), std::vector<ListPage>{{"opened"}}); });
        auto column = NavListColumn<std::string>([pages] {
                          // Four sources under one column: a stack for the route, an item placed
                          // directly, an item in the window's own scope, and a list whose row
                          // brings its item later. The first, second and last are expected to
                          // follow the gate, the third is not.
                          return erase(kuv::column(group(
                              Piece(NavStack<ListPage>(pages, erase(label("list")))),
                              label("new") | with_toolbar({ToolbarItem::button("new_entry", "New", [] {})}),
                              label("window") | with_toolbar({ToolbarItem::button("window_entry", "Window", [] {})})
                                  | in_window_scope(),
                              entry_rows())));
                      }, 370.0)
                          .shown_for([](const std::string& key) { return key != "c"; })
                          .detail_binding(Binding<bool>::of(entry_open));
        // Begins with a key the list is shown for and no entry open, so the gate is open at first
        // in each case. The case's own key and entry state are written after the mount, which
        // tests the gate's changes and not just its first state.
        selection->set("a");
        const NodeId nav = mount(scope, sidebar(c.mode).list_column(std::move(column)));
        // The headless list has to be told to show its rows. Without this the row's toolbar item
        // would never be built and "row_entry" could not appear.
        headless->show_all_rows(tree::find_by_element_id("entry_rows").value());
        drain_effects();
        EXPECT_THAT(published_ids(root), ::testing::IsSupersetOf({"new_entry", "row_entry", "window_entry"}))
            << "at first the list shows, in the bar of the window it is built in";
        selection->set(c.key);
        entry_open.set(c.entry_open);
        drain_effects();
        // Having no route at all counts as not containing "opened", which is what a closed gate
        // should give.
        const std::string route = nav::current_route().value_or("");
        EXPECT_EQ(route.find("opened") != std::string::npos, c.gate_open) << route;
        const auto ids = published_ids(root);
        EXPECT_EQ(std::ranges::find(ids, "new_entry") != ids.end(), c.gate_open);
        EXPECT_EQ(std::ranges::find(ids, "row_entry") != ids.end(), c.gate_open) << "a row's item";
        EXPECT_THAT(ids, ::testing::Contains("window_entry"));
        // Ends the owner before its nodes leave the tree, then drains so that the withdrawal of
        // the toolbar items has taken effect when the bar is read.
        dispose_owner(scope);
        tree::remove_and_layout(nav);
        drain_effects();
        for (const char* id : {"new_entry", "row_entry", "window_entry"}) {
            EXPECT_THAT(published_ids(), ::testing::Not(::testing::Contains(id))) << "gone with the sidebar";
        }
    }
}

// A destination page's title follows its text: the declared item's, or the
// list's for the keys the list column shows for.
TEST_F(NavMountTest, ADestinationPagesTitleFollowsItsText) {
    // Both titles belong to the fixture's owner and so outlive the per-case scopes, which is why
    // the loop writes the starting name and selection again before each mount.
    const auto name = create_signal(owner, std::string("Errands"));
    const auto list_title = create_signal(owner, std::string("Tasks"));
    struct Case {
        const char* name;
        bool column;
        std::string before;
        std::function<void()> change;
        std::string after;
    };
    const std::vector<Case> cases{
        {"the declared item's title", false, "Errands", [&] { name.set("Shopping"); }, "Shopping"},
        {"the list's title", true, "Tasks", [&] { list_title.set("Open tasks"); }, "Open tasks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        name.set("Errands");
        selection->set("a");
        const Owner scope = with_owner(owner, [] { return create_owner(); });
        // The item's title is a closure over the signal and not a fixed string, so a write can
        // reach a page that is already open.
        const auto plain = [&] {
            return NavSidebar<std::string>()
                .item(NavItem<std::string>("a", Text([name] { return name.get(); }))
                          .destination([] { return erase(label("errands")); }))
                .selected_by(Binding<std::string>::of(*selection))
                .style(NavMode::Split);
        };
        // The same sidebar with a list column that has no shown_for rule. For "a" the title is
        // then expected from the list, "Tasks", and not from the item, "Errands".
        const auto with_column = [&] {
            return plain().list_column(NavListColumn<std::string>([] { return erase(label("the list")); }, 370.0)
                                           .title([list_title] { return list_title.get(); }));
        };
        const NodeId nav = mount(scope, c.column ? with_column() : plain());
        // The destination is the last child in both cases: right after the sidebar page, or after
        // the list column's own page where there is one.
        const NodeId page = headless->node(nav)->children.back();
        EXPECT_EQ(headless->node(page)->props.get<NavPageProps>()->title, c.before);
        c.change();
        drain_effects();
        // Reads the same page node as before the change, so the title has to be updated in place.
        // A page that was replaced by a new one would not pass.
        EXPECT_EQ(headless->node(page)->props.get<NavPageProps>()->title, c.after);
        dispose_owner(scope);
        drain_effects();
    }
}

} // namespace
} // namespace kuv::testing
