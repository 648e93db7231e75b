/*
 * Checks the building blocks of navigation pages: a page node whose event handler lives as long as
 * its owner, gates that combine several conditions into one yes or no, and a counted hold on a
 * page. Gates read their signals at each call, so they work both when called directly and inside
 * an effect. Holds are checked through the modifiers recorded for the page.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/nav_pages.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class NavPagesTest : public CoreTest {
protected:
    // Goes through the whole record in order and removes nothing, so a second call lists the
    // earlier holds again, followed by the new ones.
    std::vector<PageHold> holds(NodeId page) const {
        std::vector<PageHold> found;
        for (const auto& [node, modifier] : record->modifiers) {
            if (const auto* hold = modifier.get<PageHold>(); hold && node == page) found.push_back(*hold);
        }
        return found;
    }
};

TEST_F(NavPagesTest, APageDeliversEventsOnlyWhileItsOwnerLives) {
    const NodeId nav = create_child(root, "kuv.nav", {});
    // A child owner can be disposed alone, which leaves the page node in place to receive the
    // second event.
    const Owner page_owner = create_child_owner(owner);
    int events = 0;
    const NodeId page = with_owner(page_owner, [&] {
        return create_nav_page(nav, {"Inbox", 0, 2}, [&](const Event&) { ++events; });
    });
    EXPECT_EQ(headless->node(page)->kind, "kuv.nav_page");
    EXPECT_EQ(*headless->node(page)->props.get<NavPageProps>(), (NavPageProps{"Inbox", 0, 2}));
    HeadlessTree::inject(page, Event(ev::Resized{10, 10}));
    EXPECT_EQ(events, 1);
    dispose_owner(page_owner);
    HeadlessTree::inject(page, Event(ev::Resized{20, 20}));
    EXPECT_EQ(events, 1);
}

TEST_F(NavPagesTest, GatesWeighAllowedStateAndVetoInOrder) {
    auto allowed = create_signal(owner, true);
    auto state = create_signal(owner, std::uint8_t{255});
    auto veto = create_signal(owner, std::optional<NavGate>());
    // Used as the veto below, where an answer of true turns the gate's answer to false.
    const NavGate always = std::make_shared<const std::function<bool()>>([] { return true; });
    struct Case {
        std::string name;
        bool allowed;
        std::uint8_t state;
        bool vetoed;
        bool answer;
    };
    // The conditions are weighed in order. Not allowed gives false at once; then a state of 0
    // gives true; any other state listed here leaves the answer to the veto. With the veto set,
    // state 0 gives true but 255 gives false.
    const Case cases[] = {
        {"nothing set", true, 255, false, true},
        {"a state of 0 overrides the veto", true, 0, true, true},
        {"not allowed, state unset", false, 255, false, false},
        {"not allowed overrides a state of 0", false, 0, false, false},
        {"a veto answering true", true, 255, true, false},
        {"another state leaves it to the veto", true, 1, false, true},
    };
    // Built once for all cases: each call reads the signals afresh, so no effects need draining in
    // the loop.
    const NavGate gate = make_gate({allowed, state, veto});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        allowed.set(c.allowed);
        state.set(c.state);
        veto.set(c.vetoed ? std::optional(always) : std::nullopt);
        EXPECT_EQ((*gate)(), c.answer);
    }
    EXPECT_TRUE((*make_gate({}))()) << "a gate without sources answers true";
}

TEST_F(NavPagesTest, AnEffectAskingAGateFollowsItsSignals) {
    auto allowed = create_signal(owner, true);
    const NavGate gate = make_gate({allowed, std::nullopt, std::nullopt});
    std::vector<bool> seen;
    // The first run happens on creation and records true; the change below causes the second.
    with_owner(owner, [&] { create_effect([&] { seen.push_back((*gate)()); }, 0); });
    allowed.set(false);
    drain_effects();
    EXPECT_THAT(seen, ::testing::ElementsAre(true, false));
}

TEST_F(NavPagesTest, AScopedGateAsksThePredicateOnlyWhileTheScopeAnswersTrue) {
    bool scope_open = false;
    int asked = 0;
    auto scope = std::make_shared<std::function<bool()>>([&] { return scope_open; });
    const NavGate predicate = std::make_shared<const std::function<bool()>>([&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(scoped_gate(predicate), predicate) << "outside a toolbar scope the predicate stands alone";
    toolbar::push_scope(root, 0, root, scope);
    const NavGate gate = scoped_gate(predicate);
    // The scope is popped before the gate is first called, so the gate has to hold on to the scope
    // it was made in.
    toolbar::pop_scope();
    EXPECT_FALSE((*gate)());
    // A closed scope settles the answer, and the predicate is not called at all.
    EXPECT_EQ(asked, 0);
    scope_open = true;
    EXPECT_TRUE((*gate)());
    EXPECT_EQ(asked, 1);
}

TEST_F(NavPagesTest, APageHearsOnlyWhenItBecomesHeldOrFree) {
    const NodeId page = create_child(root, "kuv.nav_page", {});
    // The caller keeps the count. It goes 1, 2, 1, 0 and stays at 0 on the surplus Lower instead
    // of wrapping round; a hold is sent just for the steps 0 to 1 and 1 to 0.
    std::uint64_t count = 0;
    adjust_hold(page, count, HoldChange::Raise);
    adjust_hold(page, count, HoldChange::Raise);
    adjust_hold(page, count, HoldChange::Lower);
    EXPECT_THAT(holds(page), ::testing::ElementsAre(PageHold{true}));
    adjust_hold(page, count, HoldChange::Lower);
    adjust_hold(page, count, HoldChange::Lower);
    EXPECT_EQ(count, 0U);
    EXPECT_THAT(holds(page), ::testing::ElementsAre(PageHold{true}, PageHold{false}));
}

} // namespace
} // namespace kuv::testing
