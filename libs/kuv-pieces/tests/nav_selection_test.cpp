/*
 * Drives a sidebar's shared state through its selection and checks, mode by mode, which pages open
 * and close. A test prepares the state, starts the effect that follows the selection, then sets
 * the selection or calls select() and apply_mode() itself. The outcome is compared from several
 * sides: commands sent to the navigation node, page nodes under it, keys of disposed page owners,
 * and back actions. Reading the commands takes them away, so a check lists just those since the
 * last reading.
 */
#include "nav_sidebar_fixture.hpp"

#include <kuv/nav/nav_store.hpp>
#include <kuv/pieces/nav_host.hpp>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

using NavSelectionTest = NavSidebarTest;

TEST_F(NavSelectionTest, InPushModesASelectionReplacesTheOnePage) {
    start();
    EXPECT_TRUE(state->pages.empty()) << "nothing selected, nothing open";
    select("a");
    EXPECT_THAT(shown_pages(), ElementsAre("page a"));
    EXPECT_THAT(commands(), ElementsAre("Pushed:Ta"));
    EXPECT_EQ(headless->node(row_list)->selected_index, 0);
    EXPECT_EQ(state->selected, "a");

    const NodeId page_a = state->pages.at(0).node;
    select("c");
    EXPECT_THAT(commands(), ElementsAre("Pop", "Pushed:Tc"));
    EXPECT_THAT(closed, ElementsAre("a")) << "the old page's owner is disposed";
    EXPECT_EQ(headless->node(page_a), nullptr) << "and its node released";
    EXPECT_THAT(shown_pages(), ElementsAre("page c"));
    EXPECT_EQ(state->back_actions->size(), 1U);
    // The first entry comes from start() with nothing selected; the others are the rows of a and
    // c.
    EXPECT_THAT(menu_rows, ElementsAre(std::nullopt, 0, 2));
    EXPECT_THAT(selected_callbacks, ElementsAre("a", "c"));

    // Called directly, so the check does not depend on whether setting a signal to its present
    // value runs the effect.
    nav_sidebar::select(state, "c");
    EXPECT_TRUE(commands().empty()) << "selecting the selected key does nothing";
    EXPECT_EQ(selected_callbacks.size(), 2U);

    select("gone");
    EXPECT_THAT(commands(), ElementsAre("Pop"));
    EXPECT_TRUE(state->pages.empty());
    EXPECT_EQ(state->selected, std::nullopt) << "a key that is not an item leaves nothing selected";
    EXPECT_EQ(headless->node(row_list)->selected_index, -1);

    select("b");
    select("");
    EXPECT_THAT(commands(), ElementsAre("Pushed:Tb", "Pop"));
    EXPECT_TRUE(state->back_actions->empty());
    EXPECT_EQ(menu_rows.back(), std::nullopt);
}

TEST_F(NavSelectionTest, PagesAreReleasedWithTheirSubtreesAcrossManySelections) {
    start();
    std::vector<NodeId> pages;
    for (int round = 0; round < 100; ++round) {
        // Neighbouring rounds pick different keys, so each round after the first replaces a page:
        // 100 rounds close 99, and the last, for 'a' (99 % 3 is 0), stays open.
        select(std::string(1, static_cast<char>('a' + round % 3)));
        pages.push_back(state->pages.at(0).node);
    }
    EXPECT_EQ(closed.size(), 99U);
    EXPECT_EQ(headless->node(nav_node)->children.size(), 1U);
    pages.pop_back();
    std::size_t live = 0;
    for (const NodeId page : pages) live += headless->node(page) != nullptr;
    EXPECT_EQ(live, 0U) << "no page of an earlier selection stays";

    dispose_owner(sidebar_owner);
    EXPECT_EQ(closed.size(), 100U) << "the sidebar's owner takes the last page along";
}

TEST_F(NavSelectionTest, RoutesBackStepsAndTheSavedStateDriveTheSelection) {
    NavSidebarRouting<std::string> routing;
    // The routing shares the state's own selection, keys and mode, so a route or a back step moves
    // the selection the effect follows.
    routing.selection = state->selection;
    routing.item_keys = state->item_keys;
    routing.mode = state->mode;
    with_owner(sidebar_owner, [&] { (void)nav_sidebar::register_host(routing, std::nullopt); });
    start();

    ASSERT_TRUE(nav::apply_route("b"));
    drain_effects();
    EXPECT_THAT(shown_pages(), ElementsAre("page b"));
    EXPECT_EQ(nav::current_route(), "b");

    EXPECT_TRUE(nav::back());
    drain_effects();
    EXPECT_TRUE(state->pages.empty());
    EXPECT_FALSE(nav::back()) << "nothing left to step back from";

    select("a");
    // The pointer holds only while the back actions stand as they are, so it is called before the
    // drain lets the effect change them.
    const auto* last = state->back_actions->back().get();
    (*last)(1);
    drain_effects();
    EXPECT_TRUE(state->pages.empty()) << "the page's back action clears the selection";

    class Store final : public NavStateStore {
    public:
        std::optional<std::string> load(std::string_view) override { return "c"; }
        void save(std::string_view, std::string_view) override {}
    };
    NavStateStore::install(std::make_shared<Store>());
    nav_sidebar::restore_selection(state->selection, *state->item_keys, "sidebar");
    drain_effects();
    NavStateStore::install(nullptr);
    EXPECT_THAT(shown_pages(), ElementsAre("page c"));
}

TEST_F(NavSelectionTest, SwitchingModesKeepAPagePerItem) {
    *state->mode = NavMode::Switching;
    start();
    nav_sidebar::apply_mode(state, NavMode::Switching);  // no change of kind: nothing moves
    EXPECT_TRUE(state->pages.empty());

    *state->mode = NavMode::Split;
    // Split was written straight into the mode, without apply_mode(), so this opens the single
    // page of b.
    select("b");
    commands();
    nav_sidebar::apply_mode(state, NavMode::Switching);
    EXPECT_THAT(open_keys(), ElementsAre("b", "a", "c"));
    EXPECT_EQ(state->selected, "b");
    // The indexes count pages in opening order, not items: b stays page 0, a becomes 1 and c 2.
    // Going through the items a, b, c gives 1, 0, 2, and the last 0 returns to b.
    EXPECT_THAT(commands(), ElementsAre("Select:1", "Select:0", "Select:2", "Select:0"))
        << "every item's page shown in turn, then the selected one";

    select("c");
    EXPECT_THAT(commands(), ElementsAre("Select:2")) << "an open page is only shown";
    nav_sidebar::select(state, "c");
    EXPECT_TRUE(commands().empty());

    nav_sidebar::apply_mode(state, NavMode::Split);
    EXPECT_THAT(open_keys(), ElementsAre("c"));
    EXPECT_THAT(closed, ElementsAre("b", "a"));
    EXPECT_EQ(state->back_actions->size(), 1U);
    EXPECT_TRUE(*state->split);
    EXPECT_THAT(shown_pages(), ElementsAre("page c"));
}

TEST_F(NavSelectionTest, InAStackTheContentListCoversTheRowsUntilAnEntryOpens) {
    auto gate = create_signal(sidebar_owner, false);
    state->gate = Binding<bool>::of(gate);
    state->gated = true;
    state->cover_enabled = true;
    state->title = Text("Items");
    *state->mode = NavMode::Stack;
    start();

    select("a");
    EXPECT_THAT(commands(), ElementsAre("Cover:1", "Cover:1"));
    EXPECT_TRUE(state->pages.empty()) << "the content list is the visible page";
    EXPECT_EQ(state->selected, "a");
    EXPECT_EQ(state->back_actions->size(), 1U);

    gate.set(true);
    // select() does nothing for the key already selected, so the key is taken out first and
    // selected again, now with the gate true. The page carries the state's title, "Items", not the
    // item's "Ta".
    const std::string key = *std::exchange(state->selected, std::nullopt);
    nav_sidebar::select(state, key);  // what the presented effect does when the entry opens
    EXPECT_THAT(commands(), ElementsAre("Pushed:Items"));
    EXPECT_EQ(state->back_actions->size(), 2U);
    (*state->back_actions->back())(0);
    EXPECT_FALSE(gate.get_untracked()) << "the entry's back action closes the entry";

    select("");
    EXPECT_THAT(commands(), ElementsAre("Pop", "Cover:0"));
    EXPECT_FALSE(*state->cover_shown);
    EXPECT_TRUE(state->back_actions->empty());
}

} // namespace
} // namespace kuv::testing
