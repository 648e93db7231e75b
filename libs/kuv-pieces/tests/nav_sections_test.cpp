// The sidebar's sectioned row list on the headless tree: headers above their
// items in rows of one height, rows that follow titles, badges and sources,
// sections the user leaves out, choices and selection both ways, item menus,
// and the drag list that stands in where the toolkit reorders only in part.

#include <kuv/tree/testing/main_loop_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/nav_sidebar.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/spec/list_props.hpp>

#include <gmock/gmock.h>
#include <glib.h>

#include <set>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

// Keeps the signals that the sidebar's closures read, so a test mounts once, sets a signal, drains
// the main loop and compares the rows again. Checks that follow a set() come after a drain, since
// the list catches up there.
class NavSectionsTest : public MainLoopTest {
protected:
    // The base fixture goes first because owner and record, used below, come from it.
    void SetUp() override {
        MainLoopTest::SetUp();
        nav::reset();
        // These four are fully supported in all the tests; the drag tests set Cap::NavReorder
        // themselves before they mount.
        for (const Cap cap : {Cap::NavSplit, Cap::NavTabs, Cap::NavContentList, Cap::Toolbar})
            record->capabilities[static_cast<std::size_t>(cap)] = SupportLevel::Native;
        selection.emplace(create_signal(owner, std::string()));
        badge.emplace(create_signal(owner, std::string("3")));
        lists.emplace(create_signal(owner, std::vector<std::string>{"work", "home"}));
        hidden.emplace(create_signal(owner, std::set<std::string>()));
    }
    void TearDown() override {
        MainLoopTest::TearDown();
        // nav is reset on both sides of a test since its state, such as the current route, lies
        // outside the fixture.
        nav::reset();
    }

    static NavItem<std::string> item(const std::string& key) { return NavItem<std::string>(key, "T" + key); }
    // "Smart" (inbox, today with a badge), then "Lists" from a source; the
    // headers have no ids, so they are keyed by their first item.
    NodeId mount() {
        auto sidebar = NavSidebar<std::string>()
                           .section("Smart", {item("inbox"), item("today").badge([this] { return badge->get(); })})
                           .dynamic_section("Lists",
                                            [this] {
                                                // Reading lists inside the source, and not once
                                                // while the sidebar is put together, is what lets a
                                                // later set() change the rows. The key "work" gives
                                                // the title "Twork".
                                                std::vector<NavItem<std::string>> items;
                                                for (const auto& key : lists->get()) items.push_back(item(key));
                                                return items;
                                            })
                           .selected_by(Binding<std::string>::of(*selection))
                           .sectioned(NavSections<std::string>{[this] { return hidden->get(); }});
        // The drain lets queued work finish before the list is looked up; value() throws if no
        // node has that id.
        with_owner(owner, [&] { return std::move(sidebar).mount(root); });
        drain();
        return tree::find_by_element_id("nav_sections").value();
    }

    // The labels of each row the native list shows, non-empty ones joined.
    std::vector<std::string> shown(NodeId list) {
        // Texts are read from the cells the simulated list holds, so all rows are shown first;
        // cells.at() throws for a row without a cell.
        headless->show_all_rows(list);
        auto& native = *headless->list_sim(list);
        std::vector<std::string> rows;
        for (std::uint64_t position = 0; position < native.shown.size(); ++position) {
            // An id with all bits set is no key itself: the list's configuration is asked for the
            // key at that position instead. Other ids are looked up as they are.
            const std::uint64_t id = native.shown[position];
            const auto& cell = native.cells.at(id == ~std::uint64_t{0} ? native.config.entry_key(position) : id);
            rows.push_back(labels_under(cell.node));
        }
        return rows;
    }
    // Walks the subtree depth first, a node's own text ahead of its children's, and joins the
    // parts with one space. The labels "Ttoday" and "3" give "Ttoday 3"; empty labels are skipped,
    // so an item without a badge leaves no trailing space.
    std::string labels_under(NodeId node) {
        std::string text;
        const auto* found = headless->node(node);
        if (found->kind == "kuv.label") text = headless->node_text(node).value();
        for (const NodeId child : found->children) {
            const std::string inner = labels_under(child);
            if (inner.empty()) continue;
            text += (text.empty() ? "" : " ") + inner;
        }
        return text;
    }

    // Optional because a signal is created with an owner, which is at hand only once SetUp() runs.
    std::optional<Signal<std::string>> selection;
    std::optional<Signal<std::string>> badge;
    std::optional<Signal<std::vector<std::string>>> lists;
    std::optional<Signal<std::set<std::string>>> hidden;
};

// Four items make six rows: each of the two sections adds a header row in the same list, at the
// same fixed height.
TEST_F(NavSectionsTest, HeadersStandAboveTheirItemsInRowsOfOneHeightAndFollowTheItems) {
    const NodeId list = mount();
    const auto* props = headless->node(list)->props.get<ListProps>();
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(props->sectioned);
    EXPECT_EQ(props->fixed_row_height(), nav_section_row_height);
    EXPECT_THAT(shown(list), ElementsAre("Smart", "Tinbox", "Ttoday 3", "Lists", "Twork", "Thome"));

    // Both signals change before one drain. "today" keeps its row and shows the new badge, while
    // "work" goes, "home" moves up and "garden" joins after it.
    badge->set("4");
    lists->set({"home", "garden"});
    drain();
    EXPECT_THAT(shown(list), ElementsAre("Smart", "Tinbox", "Ttoday 4", "Lists", "Thome", "Tgarden"));
}

// The hidden set names a section without an id by its first item's key, without the "header:"
// prefix. "inbox" thus takes out the header, "inbox" and "today", three of the six rows.
TEST_F(NavSectionsTest, ASectionLeftOutGoesWithItsItemsAndComesBack) {
    const NodeId list = mount();
    hidden->set({"inbox"});  // the "Smart" header's key is "header:inbox"
    drain();
    EXPECT_THAT(shown(list), ElementsAre("Lists", "Twork", "Thome"));

    // The set is replaced, not added to, so "inbox" is no longer in it; a key that matches no
    // section hides nothing.
    hidden->set({"nothing of ours"});
    drain();
    EXPECT_THAT(shown(list), ElementsAre("Smart", "Tinbox", "Ttoday 3", "Lists", "Twork", "Thome"));
}

TEST_F(NavSectionsTest, AChosenRowSelectsItsItemAndTheSelectionShowsInTheList) {
    const NodeId list = mount();
    // The selection began as an empty string, so the mount itself wrote "inbox" through the
    // binding.
    EXPECT_EQ(selection->get_untracked(), "inbox") << "the first item is selected at mount";

    // Counting from zero: Smart 0, inbox 1, today 2, Lists 3, work 4. The choice has to reach both
    // the bound signal and the navigation route.
    HeadlessTree::inject(list, Value(ev::Selected{4}));  // the display position, headers counted
    drain();
    EXPECT_EQ(selection->get_untracked(), "work");
    EXPECT_EQ(nav::current_route(), "work");

    selection->set("today");
    drain();
    EXPECT_THAT(headless->list_sim(list)->selected, ElementsAre(1u));
    hidden->set({"inbox"});
    drain();
    EXPECT_TRUE(headless->list_sim(list)->selected.empty()) << "the selected item left the list";
}

// Each item row carries its item's menu, as it stands when the user asks.
TEST_F(NavSectionsTest, ItemRowsOfferTheirItemsCurrentMenu) {
    const auto menu_title = create_signal(owner, std::string("Rename"));
    auto sidebar = NavSidebar<std::string>()
                       .dynamic_section("Lists",
                                        [menu_title] {
                                            // The menu is made inside the source, so reading the
                                            // title there ties the items, menus included, to the
                                            // signal.
                                            MenuItem rename;
                                            rename.title = menu_title.get();
                                            rename.action = 40;
                                            return std::vector{NavItem<std::string>("work", "Twork").menu({rename}),
                                                               NavItem<std::string>("home", "Thome")};
                                        })
                       .selected_by(Binding<std::string>::of(*selection))
                       .sectioned(NavSections<std::string>{});
    with_owner(owner, [&] { return std::move(sidebar).mount(root); });
    drain();
    const NodeId list = tree::find_by_element_id("nav_sections").value();
    // The titles the menu of the row at the display position offers.
    const auto menu_at = [&](std::uint64_t position) {
        headless->show_all_rows(list);
        auto& native = *headless->list_sim(list);
        // The lookup starts at the deepest first child and not at the cell, so the menu has to be
        // found from within the row's content.
        NodeId inner = native.cells.at(native.shown.at(position)).node;
        while (!headless->node(inner)->children.empty()) inner = headless->node(inner)->children.front();
        std::vector<std::string> titles;
        if (const auto builder = headless->menu_provider_at(inner)) {
            // The builder runs on each request. std::get throws for an entry that is not a
            // MenuItem.
            for (const auto& entry : (*builder)(ev::Point{})) titles.push_back(std::get<MenuItem>(entry.value).title);
        }
        return titles;
    };
    // Position 0 is the "Lists" header, so 1 is "work" and 2 is "home".
    EXPECT_THAT(menu_at(1), ElementsAre("Rename"));
    EXPECT_TRUE(menu_at(2).empty()) << "an item without a menu offers none";

    menu_title.set("Rename list");
    drain();
    EXPECT_THAT(menu_at(1), ElementsAre("Rename list"));
}

// Where the toolkit reorders a navigation list only in part, the rows stand
// in the sidebar's own list and its drag rules decide each drop.
TEST_F(NavSectionsTest, ThePartlyReorderingToolkitGetsTheSidebarsOwnDragList) {
    // Set before the mount, so the sidebar is built with this level in force.
    record->capabilities[static_cast<std::size_t>(Cap::NavReorder)] = SupportLevel::Partial;
    std::vector<std::pair<std::string, std::string>> moved;
    NavReorderDrag<std::string> drag;
    // Just "a" is fixed. The handler below notes the two keys it gets and changes no items.
    drag.mobility = std::make_shared<const NavMobilityFn<std::string>>([](const std::string& key) {
        return key == "a" ? NavMobility::Fixed : NavMobility::Movable;
    });
    drag.handler = std::make_shared<const NavReorderHandler<std::string>>(
        [&](std::string from, std::string to) { moved.emplace_back(std::move(from), std::move(to)); });
    auto sidebar = NavSidebar<std::string>()
                       .section("Lists", {item("a"), item("b"), item("c")})
                       .selected_by(Binding<std::string>::of(*selection))
                       .style(NavMode::Split)
                       .draggable(drag);
    with_owner(owner, [&] { return std::move(sidebar).mount(root); });
    drain();
    const auto list = tree::find_by_element_id("nav_reorder_list");
    ASSERT_TRUE(list);
    EXPECT_EQ(headless->node(*list)->kind, "kuv.list");
    EXPECT_FALSE(tree::find_by_element_id("nav_menu")) << "no navigation menu beside it";
    // The header takes position 0, so 2 means "b", the second item.
    HeadlessTree::inject(*list, Value(ev::Selected{2}));
    drain();
    EXPECT_EQ(selection->get_untracked(), "b") << "choosing an item row chooses the item";

    // Rows: the "Lists" header, then a, b and c.
    const struct {
        std::uint64_t from, to;
        bool allowed;
    } cases[] = {{3, 2, true}, {2, 1, false}, {0, 2, false}, {3, 9, false}};
    // 3 to 2 drops c on b's place, and the handler gets keys, not positions. 2 to 1 would displace
    // the fixed a, 0 would move the header, and 9 lies past the last row, 3; those three are
    // refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        moved.clear();
        const auto result = list_reorder_row(*list, c.from, c.to);
        // The drain comes before the check of moved, so a handler call that was merely queued
        // would show up for a refused move too.
        drain();
        EXPECT_EQ(result.has_value(), c.allowed);
        if (c.allowed) EXPECT_THAT(moved, ElementsAre(std::pair<std::string, std::string>{"c", "b"}));
        else EXPECT_TRUE(moved.empty());
    }

}

TEST_F(NavSectionsTest, TheOwnDragListHandsRegroupPlansToTheHandler) {
    record->capabilities[static_cast<std::size_t>(Cap::NavReorder)] = SupportLevel::Partial;
    std::vector<RegroupPlan<std::string>> plans;
    NavRegroupDrag<std::string> drag;
    drag.mobility = std::make_shared<const NavMobilityFn<std::string>>([](const std::string& key) {
        return key == "pinned" ? NavMobility::Fixed : NavMobility::Movable;
    });
    drag.handler = std::make_shared<const NavRegroupHandler<std::string>>(
        [&](RegroupPlan<std::string> plan) { plans.push_back(std::move(plan)); });
    // Items arrive in three ways: through section(), with a section header attached to the item,
    // and with neither. "pinned" has no header of its own and ends up in the section above it,
    // Tags.
    auto sidebar = NavSidebar<std::string>()
                       .section("Lists", {item("a"), item("b")})
                       .item(item("t1").section(NavSectionHeader{"tags", "Tags"}))
                       .item(item("pinned"))
                       .selected_by(Binding<std::string>::of(*selection))
                       .style(NavMode::Split)
                       .draggable(drag);
    with_owner(owner, [&] { return std::move(sidebar).mount(root); });
    drain();
    const NodeId list = tree::find_by_element_id("nav_reorder_list").value();

    // Rows: "Lists", a, b, "Tags", t1, pinned. The tags section holds a
    // fixed row, so nothing joins it; within the lists, a moves after b.
    EXPECT_FALSE(list_reorder_row(list, 1, 4).has_value());
    // The refused move would have carried a across the Tags header at 3 to t1's row.
    EXPECT_TRUE(plans.empty());
    EXPECT_TRUE(list_reorder_row(list, 1, 2).has_value());
    drain();
    // For a move to the end of its own section the plan carries just the key; both optional fields
    // are empty.
    EXPECT_THAT(plans, ElementsAre(RegroupPlan<std::string>{"a", std::nullopt, std::nullopt}));
}

} // namespace
} // namespace kuv::testing
