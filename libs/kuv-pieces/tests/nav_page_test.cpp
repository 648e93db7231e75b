/*
 * Opens and closes a NavPage through a bool signal and checks what reaches the navigation node:
 * its child pages, the recorded commands, the route and the toolbar items. The fixture's piece has
 * creators that return plain pass-through nodes; the last test leaves them out and gets a kuv.nav
 * node instead. Signal changes take effect when effects are drained, so the tests set, drain, then
 * read. Reading the commands also takes them, so a later read lists what was recorded since.
 */
#include "nav_commands.hpp"
#include "published_toolbar.hpp"

#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/nav_page.hpp>
#include <kuv/reactive/effect.hpp>

#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/toolbar.hpp>
#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;


class NavPageTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The navigation state is global to the process, so it is cleared before a test as well as
        // after it.
        nav::reset();
        presented.emplace(create_signal(owner, false));
        page_title.emplace(create_signal(owner, std::string("Item")));
        std::vector<NavEntry<std::string>> entries;
        entries.emplace_back(NavItem<std::string>("organize", "Organize").destination([this] {
            // Registered on the owner current while the page is built, so the counter goes up when
            // that owner is disposed, not when the signal changes.
            on_cleanup(current_owner(), [this] { ++closed; });
            return erase(label("organize page"));
        }));
        destinations = nav_sidebar::make_destinations<std::string>(std::move(entries), nullptr);
    }
    void TearDown() override {
        // The base goes first, so that whatever its teardown still does to the navigation state is
        // cleared by the reset after it.
        CoreTest::TearDown();
        nav::reset();
    }
    // The callbacks capture the fixture, so a piece must not outlive it. Pieces made here share
    // one destination table and one signal.
    NavPage<std::string> piece() {
        NavPage<std::string> page;
        page.title = "Lists";
        page.key = "organize";
        page.page_title = Text([this] { return page_title->get(); });
        page.presented = Binding<bool>::of(*presented);
        page.root = [](NodeId parent) { return mount_piece(label("root"), parent); };
        page.entries = destinations;
        page.create_nav_node = [this](NodeId parent, const std::string&, const std::shared_ptr<NavPageMap>&) {
            // Keeps the created node as well as returning it, so that a test can check that mount
            // hands back this very node.
            return nav_node = create_layout_child(parent, std::make_shared<PassThroughDelegate>());
        };
        page.create_page = [](NodeId nav, const NavPageRequest&, const std::shared_ptr<NavPageMap>&) {
            return create_layout_child(nav, std::make_shared<PassThroughDelegate>());
        };
        return page;
    }
    void show(bool shown) {
        presented->set(shown);
        drain_effects();
    }
    std::vector<std::string> commands(NodeId node) { return take_nav_commands(*record, node); }

    // Optional because the signals are created in SetUp, after the base has run, and not when the
    // fixture is constructed.
    std::optional<Signal<bool>> presented;
    std::optional<Signal<std::string>> page_title;
    std::shared_ptr<NavDestinations<std::string>> destinations;
    NodeId nav_node;
    int closed = 0;
};

TEST_F(NavPageTest, TheBindingOpensAndClosesTheDestinationPage) {
    const NodeId node = with_owner(owner, [&] { return piece().mount(root); });
    EXPECT_EQ(node, nav_node);
    EXPECT_EQ(headless->node(node)->children.size(), 1U) << "the root page";

    show(true);
    // The title comes from page_title, not from the piece's own title, which names the root page.
    EXPECT_THAT(commands(node), ElementsAre("Pushed:Item", "Title:Item"));
    EXPECT_EQ(headless->node(node)->children.size(), 2U);
    page_title->set("Renamed");
    drain_effects();
    EXPECT_THAT(commands(node), ElementsAre("Title:Renamed")) << "the title follows the page title while open";

    show(false);
    // Closing pops the page and then puts the root's title back.
    EXPECT_THAT(commands(node), ElementsAre("Pop", "Title:Lists"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(headless->node(node)->children.size(), 1U);
}

TEST_F(NavPageTest, BackStepsAndRoutesCloseThePageButAddNoSegment) {
    const NodeId node = with_owner(owner, [&] { return piece().mount(root); });
    // With the page closed there is nothing to step back from, and the empty route has nothing to
    // change, so both answer false.
    EXPECT_FALSE(nav::back());
    EXPECT_FALSE(nav::apply_route(""));
    show(true);
    EXPECT_EQ(nav::current_route(), "") << "no segment, open or not";
    EXPECT_TRUE(nav::back());
    drain_effects();
    EXPECT_FALSE(presented->get_untracked());

    show(true);
    // Takes the commands of the earlier steps, so that the check below sees just what the
    // dismissal caused.
    commands(node);
    HeadlessTree::inject(node, Value(ev::DismissRequested{ev::DismissReason::AlreadyPopped}));
    drain_effects();
    EXPECT_FALSE(presented->get_untracked());
    EXPECT_THAT(commands(node), ElementsAre("Title:Lists")) << "the native view already popped it";

    show(true);
    // The same empty route answered false above; now it has an open page to close.
    EXPECT_TRUE(nav::apply_route(""));
    drain_effects();
    EXPECT_FALSE(presented->get_untracked()) << "a route to the root closes the page";
    // Three openings, each ended another way: a back step, a dismissal and a route.
    EXPECT_EQ(closed, 3);
}

TEST_F(NavPageTest, TheAttachedFormPushesIntoTheEnclosingNodeAndClosesWithItsOwner) {
    const NodeId enclosing = create_layout_child(root, std::make_shared<PassThroughDelegate>());
    // The scope's parts are shared pointers, so the test sees the back action the piece adds to
    // its copy.
    const NavScope scope{enclosing, std::make_shared<NavPageMap>(), std::make_shared<std::vector<NavBackAction>>(),
                         std::make_shared<bool>(false), std::make_shared<std::uint64_t>(0)};
    auto page = piece();
    page.scope = scope;
    // An owner of its own lets the page be disposed while the fixture's owner lives on.
    const Owner page_owner = with_owner(owner, [] { return create_owner(); });
    const NodeId content = with_owner(page_owner, [&] { return std::move(page).mount_attached(enclosing); });
    // The attached form returns the root content, not a navigation node, since the enclosing node
    // does that job.
    EXPECT_EQ(headless->node(content)->kind, "kuv.label");

    show(true);
    EXPECT_EQ(headless->node(enclosing)->children.size(), 2U);
    ASSERT_EQ(scope.back_actions->size(), 1U);
    (*scope.back_actions->back())(0);  // what the enclosing node's handler does on Escape
    drain_effects();
    EXPECT_EQ(headless->node(enclosing)->children.size(), 1U);

    show(true);
    commands(enclosing);
    // Disposing the owner while the page is open must pop it and withdraw its back action. No
    // title command follows the pop, unlike a close through the binding.
    dispose_owner(page_owner);
    EXPECT_THAT(commands(enclosing), ElementsAre("Pop"));
    EXPECT_EQ(headless->node(enclosing)->children.size(), 1U);
    EXPECT_TRUE(scope.back_actions->empty());
}


// Mounted as another program would, without creators of its own, it is a
// navigation view that pushes. What the root content puts in the bar gives
// way to the open page; the piece's own bar items stay.
TEST_F(NavPageTest, WithoutCreatorsItPushesAndTheRootsBarItemsGiveWayToTheOpenPage) {
    NavPage<std::string> page;
    page.title = "Lists";
    page.key = "organize";
    page.presented = Binding<bool>::of(*presented);
    page.entries = destinations;
    // This button belongs to the root content, whereas the one in page.toolbar belongs to the
    // piece; the published ids tell them apart.
    page.root = [](NodeId parent) {
        return mount_piece(label("root") | with_toolbar({ToolbarItem::button("new_list", "New list", [] {})}), parent);
    };
    page.toolbar.emplace_back(std::vector{ToolbarItem::button("lists_done", "Done", [] {})});
    const NodeId node = with_owner(owner, [&] { return std::move(page).mount(root); });
    ASSERT_EQ(headless->node(node)->kind, "kuv.nav");
    EXPECT_EQ(headless->node(node)->props.get<NavProps>()->style, NavStyle::stack);
    EXPECT_THAT(published_ids(), UnorderedElementsAre("new_list", "lists_done"));

    show(true);
    EXPECT_EQ(headless->node(node)->children.size(), 2U) << "the page is pushed on the root page";
    EXPECT_THAT(published_ids(), ElementsAre("lists_done"));
    show(false);
    EXPECT_THAT(published_ids(), UnorderedElementsAre("new_list", "lists_done"));
}

} // namespace
} // namespace kuv::testing
