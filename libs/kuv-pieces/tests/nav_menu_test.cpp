/*
 * Exercises the sidebar's menu node: events injected into it become selections, routes, toggles,
 * reorders and regroups, and the updates it gets back are read from the headless tree's record.
 * Most tests wire the handler to a bare layout node, while one mounts the whole menu piece. The
 * handler acts on the state set up by NavSidebarTest and also passes events on to the sidebar's
 * callback, whose codes collect in forwarded. Handler and row guards belong to sidebar_owner, so
 * disposing it ends both.
 */
#include "nav_sidebar_fixture.hpp"

#include <kuv/list/list_ops.hpp>
#include <kuv/pieces/nav_menu.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class NavMenuTest : public NavSidebarTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the node below is created under sidebar_owner.
        NavSidebarTest::SetUp();
        menu_node = with_owner(sidebar_owner, [] { return create_layout_child(tree::main_window(), std::make_shared<PassThroughDelegate>()); });
        nav::set_route_observer(std::make_shared<const RouteObserver>(
            [this](const std::string& route, const std::optional<std::string>& label) {
                routes.push_back(route + "|" + label.value_or("-"));
            }));
    }
    void TearDown() override {
        // The observer is held outside the fixture and its callback uses this object, so it is
        // taken out before the fixture goes away.
        nav::set_route_observer(nullptr);
        NavSidebarTest::TearDown();
    }
    void attach(std::optional<NavDragSetting<std::string>> drag = std::nullopt) {
        with_owner(sidebar_owner, [&] {
            nav_menu::attach<std::string>(menu_node, {state, std::move(drag), [this](const Value& value) {
                                                          forwarded.push_back(value.code());
                                                      }});
        });
    }
    // fixed is read at each call, so a test can pin a row after attaching. While it is empty it
    // matches none of the keys and every row can move.
    std::shared_ptr<const NavMobilityFn<std::string>> mobility = std::make_shared<const NavMobilityFn<std::string>>(
        [this](const std::string& key) { return key == fixed ? NavMobility::Fixed : NavMobility::Movable; });

    // Returns the toggle states recorded for menu_node since the last call, oldest first. It
    // empties the whole record, including modifiers of other kinds and other nodes, so read those
    // before calling it.
    std::vector<NavMenuToggled> take_toggles() {
        std::vector<NavMenuToggled> found;
        for (const auto& [node, modifier] : record->modifiers) {
            if (const auto* toggled = modifier.get<NavMenuToggled>(); toggled && node == menu_node) found.push_back(*toggled);
        }
        record->modifiers.clear();
        record->modifier_layouts.clear();
        return found;
    }

    NodeId menu_node;
    std::string fixed;
    std::vector<std::string> routes;
    std::vector<std::string> moves;
    std::vector<std::uint64_t> forwarded;
};

TEST_F(NavMenuTest, ThePieceMountsTheMenuNodeWithItsRowsAndMenusAsTheRowList) {
    MenuItem rename;
    rename.title = "Rename";
    rename.action = 7;
    std::vector<NavMenuItem> rows(3);
    rows[0].title = "Ta";
    rows[0].menu = {rename};
    rows[1].title = "Tb";
    rows[2].title = "Tc";
    const NodeId mounted = with_owner(sidebar_owner, [&] {
        return mount_piece(nav_menu_piece<std::string>(rows, {state, std::nullopt, [this](const Value& value) {
                                                                  forwarded.push_back(value.code());
                                                              }}),
                           root);
    });
    EXPECT_EQ(headless->node(mounted)->kind, "kuv.nav_menu");
    EXPECT_EQ(headless->node(mounted)->props.get<NavMenuProps>()->items, rows) << "rows keep their menus";
    EXPECT_EQ(tree::find_by_element_id("nav_menu"), mounted);
    EXPECT_EQ(state->row_list_node, mounted);

    state->select_menu_row(2);
    state->select_menu_row(std::nullopt);
    std::vector<std::optional<std::uint32_t>> selections;
    for (const auto& [node, modifier] : record->modifiers) {
        const auto* update = modifier.get<NavMenuUpdate>();
        // std::get throws if the update holds another alternative, so this also checks that the
        // mounted node got nothing but Select updates.
        if (node == mounted && update) selections.push_back(std::get<nav_menu_update::Select>(*update).index);
    }
    // Clearing the selection is sent as a Select without an index; it is not left out.
    EXPECT_THAT(selections, ElementsAre(std::optional<std::uint32_t>(2), std::nullopt));

    HeadlessTree::inject(mounted, Value(ev::Selected{2}));
    EXPECT_EQ(selection->get_untracked(), "c");
    EXPECT_THAT(forwarded, ElementsAre(Value(ev::Selected{2}).code()));

    // With the drag rules the rows are the reorder list, guarded as the rules say.
    auto handler = std::make_shared<const NavReorderHandler<std::string>>(
        [this](std::string moved, std::string target) { moves.push_back(moved + ">" + target); });
    const NodeId draggable = with_owner(sidebar_owner, [&] {
        return mount_piece(nav_menu_piece<std::string>(rows, {state, NavReorderDrag<std::string>{mobility, handler}, {}}),
                           root);
    });
    EXPECT_EQ(tree::find_by_element_id("nav_reorder_list"), draggable);
    // The guard answers with the row's new position, while the handler gets keys: row 0 moved to
    // position 1 arrives as a and b.
    EXPECT_EQ(list_reorder_row(draggable, 0, 1), std::uint64_t{1});
    EXPECT_THAT(moves, ElementsAre("a>b"));
}

TEST_F(NavMenuTest, AChosenRowPublishesItsRouteAndWritesTheSelection) {
    attach();
    HeadlessTree::inject(menu_node, Value(ev::Selected{1}));
    EXPECT_EQ(selection->get_untracked(), "b");
    ASSERT_FALSE(routes.empty());
    EXPECT_EQ(routes.front(), "b|Tb") << "the choice publishes its route with the title";
    // With the items a, b and c the valid positions are 0 to 2. 9 lies past the end and -1 before
    // the start, so neither selects anything, yet both are still forwarded.
    HeadlessTree::inject(menu_node, Value(ev::Selected{9}));
    HeadlessTree::inject(menu_node, Value(ev::Selected{-1}));
    EXPECT_EQ(selection->get_untracked(), "b") << "positions past the items do nothing";
    EXPECT_EQ(forwarded.size(), 3U) << "every event reaches the sidebar's callback";
}

TEST_F(NavMenuTest, InACoveredStackAChoiceCoversTheRowsAtOnce) {
    auto gate = create_signal(sidebar_owner, false);
    state->gate = Binding<bool>::of(gate);
    state->cover_enabled = true;
    struct Case {
        const char* name;
        NavMode mode;
        bool gate_open;
        std::vector<std::string> expected;
    };
    // One combination sends the command: the stack mode with the entry still closed. An entry that
    // is already open needs no second cover.
    const std::vector<Case> cases{
        {"stack, entry closed", NavMode::Stack, false, {"Cover:1"}},
        {"stack, entry open", NavMode::Stack, true, {}},
        {"split", NavMode::Split, false, {}},
    };
    attach();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *state->mode = c.mode;
        gate.set(c.gate_open);
        // No drain stands between the choice and the check, so the cover command has to come from
        // choose_row itself. Reading the commands also takes them, which leaves the next case an
        // empty list.
        nav_menu::choose_row(*state, 0);
        EXPECT_EQ(commands(), c.expected);
    }
}

// A menu shown over its host goes after a choice unless it is kept open or
// its entry callback keeps it.
TEST_F(NavMenuTest, AChoiceClosesTheOverlayUnlessItIsKeptOpen) {
    struct Case {
        const char* name;
        bool overlay;
        // An empty optional means the callback is not set at all, which is not the same as one
        // answering false: without it the menu stays, with false it closes.
        std::optional<bool> keep_open;
        // When the callback is set, true lets the menu close and false keeps it shown.
        std::optional<bool> entry_answer;
        bool hidden;
    };
    const std::vector<Case> cases{
        {"overlay, not kept open", true, false, std::nullopt, true},
        {"not shown as an overlay", false, false, std::nullopt, false},
        {"kept open", true, true, std::nullopt, false},
        {"no keep-open flag", true, std::nullopt, std::nullopt, false},
        {"the entry callback closes it", true, false, true, true},
        {"the entry callback keeps it", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a node of its own, so neither the hidden state nor the handler of an
        // earlier case reaches the next one.
        const NodeId menu = with_owner(sidebar_owner, [] {
            return create_layout_child(tree::main_window(), std::make_shared<PassThroughDelegate>());
        });
        std::vector<std::string> asked;
        with_owner(sidebar_owner, [&] {
            NavMenuWiring<std::string> wiring{state, std::nullopt, {}};
            wiring.overlay = NavMenuOverlay<std::string>{[&c] { return c.overlay; }, nullptr};
            if (c.keep_open) wiring.overlay->keep_open = [&c] { return *c.keep_open; };
            if (c.entry_answer) {
                wiring.overlay->on_entry = [&](const std::string& key) {
                    asked.push_back(key);
                    return *c.entry_answer;
                };
            }
            nav_menu::attach<std::string>(menu, std::move(wiring));
        });
        HeadlessTree::inject(menu, Value(ev::Selected{1}));
        EXPECT_EQ(selection->get_untracked(), "b") << "the choice is made first";
        EXPECT_EQ(headless->node(menu)->hidden, c.hidden);
        if (c.entry_answer) {
            // The callback is asked once, with the key of the chosen row and not its position.
            EXPECT_THAT(asked, ElementsAre("b"));
        }
    }
}

TEST_F(NavMenuTest, AToggleRequestTurnsTheFlagOnOnlyWhenOffAndShowsItAsItStands) {
    auto shown = create_signal(sidebar_owner, false);
    int actions = 0;
    with_owner(sidebar_owner, [&] {
        NavMenuWiring<std::string> wiring{state, std::nullopt, {}};
        // The first function reads the flag and the second turns it on. The handler calls the
        // second only if the first answers false.
        wiring.toggle = NavMenuToggle{[shown] { return shown.get(); }, [&, shown] {
                                          ++actions;
                                          shown.set(true);
                                      }};
        nav_menu::attach<std::string>(menu_node, std::move(wiring));
    });
    // An effect that asks must not start following the flag through the handler.
    int enclosing_runs = 0;
    with_owner(sidebar_owner, [&] {
        create_effect([&] {
            ++enclosing_runs;
            HeadlessTree::inject(menu_node, Value(ev::ToggleRequested{}));
        });
    });
    HeadlessTree::inject(menu_node, Value(ev::ToggleRequested{}));
    // Two requests were made. The one inside the effect found the flag off and ran the action, and
    // the one after it found the flag on.
    EXPECT_EQ(actions, 1) << "a flag already on runs nothing";
    // The first entry is the mount. The three that follow are one for each request and one for the
    // change of the flag, so a request is answered with the current state even when it changes
    // nothing.
    EXPECT_EQ(take_toggles(), (std::vector<NavMenuToggled>{{false}, {true}, {true}, {true}}))
        << "shown at mount, after each request, and when it changed";

    shown.set(false);
    drain_effects();
    // A second run would send another request and turn the flag on again, so the single false
    // entry checked next depends on this as well.
    EXPECT_EQ(enclosing_runs, 1);
    EXPECT_EQ(take_toggles(), (std::vector<NavMenuToggled>{{false}})) << "the node follows the flag";
    dispose_owner(sidebar_owner);
    HeadlessTree::inject(menu_node, Value(ev::ToggleRequested{}));
    EXPECT_TRUE(take_toggles().empty()) << "the handler goes with its owner";
}

TEST_F(NavMenuTest, ReorderDragsPassTheRulesAndTheMobility) {
    auto handler = std::make_shared<const NavReorderHandler<std::string>>(
        [this](std::string moved, std::string target) { moves.push_back(moved + ">" + target); });
    attach(NavDragSetting<std::string>(NavReorderDrag<std::string>{mobility, handler}));
    HeadlessTree::inject(menu_node, Value(ev::RowMoved{0, 2}));
    // a can still move, but its target c is now fixed, so the drop that worked a moment ago is
    // refused.
    fixed = "c";
    HeadlessTree::inject(menu_node, Value(ev::RowMoved{0, 2}));
    HeadlessTree::inject(menu_node, Value(ev::RowMoved{0, 3}));
    EXPECT_THAT(moves, ElementsAre("a>c")) << "a fixed key or a position past the items moves nothing";

    fixed.clear();
    // Rows as the guard sees them: the source's items without a header.
    EXPECT_EQ(list_reorder_row(menu_node, 1, 2), std::uint64_t{2});
    // b is neither the moved row nor the target. It lies on the way from 0 to 2, and that is
    // enough to deny the move.
    fixed = "b";
    // A move denied by the guard comes back as an error with its reason, whereas a denied drop on
    // the node just does nothing.
    EXPECT_EQ(list_reorder_row(menu_node, 0, 2),
              std::unexpected(std::string("reorder denied: a fixed row or a section header is in the way")));
    EXPECT_THAT(moves, ElementsAre("a>c", "b>c"));

    dispose_owner(sidebar_owner);
    EXPECT_NE(list_reorder_row(menu_node, 1, 2), std::uint64_t{2}) << "the guard goes with the owner";
}

TEST_F(NavMenuTest, RegroupDropsAndTheRegroupGuardHandOverPlans) {
    std::vector<std::string> plans;
    // A plan is logged as the moved key, "^" and the key it goes before. A plan without such a key
    // moves the row to the end and shows "-".
    auto handler = std::make_shared<const NavRegroupHandler<std::string>>([&](RegroupPlan<std::string> plan) {
        plans.push_back(plan.key + "^" + (plan.before ? *plan.before : "-"));
    });
    attach(NavDragSetting<std::string>(NavRegroupDrag<std::string>{mobility, handler}));
    HeadlessTree::inject(menu_node, Value(ev::RowRegrouped{1, 0, 2, 0}));  // c before a
    HeadlessTree::inject(menu_node, Value(ev::RowRegrouped{0, 0, 0, 0}));  // a to the end
    HeadlessTree::inject(menu_node, Value(ev::RowRegrouped{0, 0, 0, 1}));  // no section starts at b
    EXPECT_THAT(plans, ElementsAre("c^a", "a^-"));

    const auto guard = list::regroup_guard(menu_node);
    // The guard comes back as a type-erased value, so the test makes sure it holds a NavRowGuard
    // before calling it.
    ASSERT_TRUE(guard && guard->get<NavRowGuard>());
    // Moving row 0 to the last position, 2, leaves no row after it. The plan therefore has no key
    // to go before and equals that of the second drop, "a^-".
    EXPECT_EQ((*guard->get<NavRowGuard>())(0, 2), std::uint64_t{2});
    EXPECT_THAT(plans, ElementsAre("c^a", "a^-", "a^-"));
}

} // namespace
} // namespace kuv::testing
