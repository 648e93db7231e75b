/*
 * Checks what a button puts into its node at mount and what it sends later. Properties are read
 * from the headless node, and updates are taken from the record of what was sent to it. Together
 * the tests separate values carried by the mount itself, states sent once more by a binding's
 * first run, and later changes. Clicks are injected as events to see when the action may run.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include "sent_updates.hpp"

namespace kuv::testing {
namespace {

class ButtonTest : public CoreTest {
protected:
    // Mounts under the fixture's owner, which then owns the effects behind computed titles and
    // states.
    NodeId mount(Button piece) { return with_owner(owner, [&] { return mount_piece(std::move(piece), root); }); }
    const ButtonProps& props(NodeId node) const { return *headless->node(node)->props.get<ButtonProps>(); }
    // Gives the updates recorded for the node so far, not just the latest ones, so sizes add up
    // over a test.
    std::vector<ButtonUpdate> updates(NodeId node) const { return sent_updates<ButtonUpdate>(*record, node); }
};

TEST_F(ButtonTest, PropsCarryTheResolvedValuesAndATintOverridesTheAppearance) {
    const NodeId plain = mount(button("Save").style(ButtonAppearance::Suggested).toggled(true));
    EXPECT_EQ(tree::node_kind(plain), "kuv.button");
    EXPECT_EQ(props(plain).title, "Save");
    EXPECT_EQ(props(plain).style, ButtonStyle{ButtonAppearance::Suggested});
    EXPECT_TRUE(props(plain).toggled);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(props(plain).icon));

    // The style is set after the tint on purpose: the tint must win whatever the order of the
    // calls.
    const NodeId tinted = mount(button("Delete")
                                    .tint(Color::role(PaletteRole::Destructive))
                                    .style(ButtonAppearance::Plain)
                                    .icon(ButtonIcon{Symbol::Delete})
                                    .icon_only());
    EXPECT_EQ(props(tinted).style, ButtonStyle{Color::role(PaletteRole::Destructive)});
    EXPECT_EQ(props(tinted).icon, ButtonIcon{Symbol::Delete});
    EXPECT_TRUE(props(tinted).icon_only);
    EXPECT_TRUE(updates(plain).empty());
    EXPECT_TRUE(updates(tinted).empty()) << "a fixed title with a fixed icon sends nothing until either changes";
}

TEST_F(ButtonTest, ComputedStatesAreSentOnceAfterMountingThenOnlyOnChange) {
    auto on = create_signal(owner, true);
    const NodeId node = mount(button("Bold").toggled([on] { return on.get(); }).enabled([on] { return on.get(); }));
    // Both states are true in the properties already, yet each binding sends its value on its
    // first run.
    EXPECT_THAT(updates(node), ::testing::ElementsAre(ButtonUpdate{button_update::Toggled{true}},
                                                      ButtonUpdate{button_update::Enabled{true}}));
    on.set(false);
    drain_effects();
    on.set(false);
    drain_effects();
    // Two updates from mounting and two from the change to false make 4; setting false a second
    // time adds none.
    EXPECT_EQ(updates(node).size(), 4U);
}

TEST_F(ButtonTest, AnActionRunsOnlyWhileEnabledAtTheMomentOfActivation) {
    auto allowed = create_signal(owner, true);
    int presses = 0;
    const NodeId node = mount(button("Add", [&] { ++presses; }, [allowed] { return allowed.get(); }));
    HeadlessTree::inject(node, ev::Clicked{});
    allowed.set(false);  // not yet drained: the node still looks enabled
    HeadlessTree::inject(node, ev::Clicked{});
    // The first click counts and the second does not, so the action must ask the closure at the
    // click and not rely on the node's enabled state, which only changes with a drain.
    EXPECT_EQ(presses, 1);

    // Taken just before the mount, so the comparison isolates what the button without an action
    // adds. The click that follows has no expectation of its own; it only has to pass without
    // harm.
    const std::size_t handlers = std::ranges::count(record->operations, "set_event_handler");
    const NodeId silent = mount(button("Nothing"));
    EXPECT_EQ(std::ranges::count(record->operations, "set_event_handler"), handlers) << "no action, no handler";
    HeadlessTree::inject(silent, ev::Clicked{});
}

TEST_F(ButtonTest, AComputedIconTravelsWithTheTitle) {
    auto star = create_signal(owner, false);
    const NodeId node = mount(button([star] { return std::string(star.get() ? "Unstar" : "Star"); })
                                  .icon([star] { return ButtonIcon{std::string(star.get() ? "starred" : "star")}; }));
    // The mounted properties hold the first title and icon, so unlike the computed states above
    // they are not sent again.
    EXPECT_TRUE(updates(node).empty());
    star.set(true);
    drain_effects();
    // Title and icon both read star, yet one change gives a single update with both, so the node
    // does not get a new title with the old icon.
    EXPECT_THAT(updates(node), ::testing::ElementsAre(ButtonUpdate{button_update::TitleAndIcon{
                                   "Unstar", ButtonIcon{std::string("starred")}, false}}));
}

} // namespace
} // namespace kuv::testing
