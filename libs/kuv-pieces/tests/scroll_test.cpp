/*
 * Mounts scroll pieces in a headless tree and checks both directions of their traffic: the props
 * and updates they send to their node, and the callbacks and bindings that events injected at the
 * node reach. Some tests first set a capability in the tree's record, because what a scroll asks
 * its node to report, and whether it takes the focus, depends on it. Work that waits for a pause
 * or for the next turn needs the main loop to run, while signal writes need drain_effects before
 * their result can be seen.
 */
#include <kuv/tree/testing/main_loop_fixture.hpp>

#include <kuv/core/core_state.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/sleep.hpp>
#include <kuv/core/task.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include "sent_updates.hpp"

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class ScrollTest : public MainLoopTest {
protected:
    // The tests call this before mounting, so that the piece meets the level when it is set up.
    void set_capability(Cap cap, SupportLevel level) { record->capabilities[static_cast<std::size_t>(cap)] = level; }
    // The node goes under root whatever the owner is; the owner decides how long the piece's
    // reactive state lives.
    NodeId mount(Scroll piece, Owner under) { return with_owner(under, [&] { return mount_piece(std::move(piece), root); }); }
    const ScrollProps& props(NodeId node) const { return *headless->node(node)->props.get<ScrollProps>(); }
    static void offset(NodeId node, double y) { HeadlessTree::inject(node, ev::ScrollOffsetChanged{{0, y}}); }
    // Runs the main loop until a delay longer than the settle delay passed.
    static void wait_past_settling() {
        bool passed = false;
        // The task owns its Sleep through the capture but refers to the local flag, so this
        // function has to wait for the task before it returns.
        task::spawn([&, pause = Sleep(scroll_settle_ms * 2)](Context& cx) mutable {
            if (pause.poll(cx) == Poll::Pending) return Poll::Pending;
            passed = true;
            return Poll::Ready;
        });
        // A fatal assertion leaves just this helper, not the test that called it.
        ASSERT_TRUE(run_loop_until([&] { return passed; }));
    }
};

TEST_F(ScrollTest, TheNodeCarriesItsPropsAndTheContentSitsInside) {
    const NodeId node = mount(scroll(erase(label("body"))).horizontal().hide_indicators(), owner);
    EXPECT_EQ(tree::node_kind(node), "kuv.scroll");
    EXPECT_EQ(tree::node_kind(*tree::first_child(node)), "kuv.label");
    EXPECT_EQ(props(node).axis, ScrollAxis::Horizontal);
    EXPECT_TRUE(props(node).indicators_hidden);
    EXPECT_FALSE(props(node).report_offsets);
    EXPECT_FALSE(props(node).report_phases);
    EXPECT_EQ(props(node).second_byte, 2);
    EXPECT_TRUE(headless->node(node)->traits.fill_width && headless->node(node)->traits.fill_height);
}

TEST_F(ScrollTest, ADefaultScrollIsVerticalWithAutomaticBarsAndItsContentAsOnlyChild) {
    const NodeId node = mount(scroll(erase(label("body"))), owner);
    EXPECT_EQ(props(node), ScrollProps{});
    // The comparison above would still pass if a default value changed, so the fields are also
    // pinned one by one.
    const ScrollProps& shown = props(node);
    EXPECT_EQ(shown.axis, ScrollAxis::Vertical);
    EXPECT_FALSE(shown.value_range || shown.extra || shown.indicators_hidden || shown.report_offsets ||
                 shown.report_phases || shown.keyboard_dismissal || shown.report_value);
    EXPECT_EQ(shown.second_byte, 2);
    ASSERT_EQ(tree::child_count(node), 1U);
    EXPECT_EQ(tree::node_kind(*tree::first_child(node)), "kuv.label");
}

// The height offered is the viewport's less the first and third inset: 200 - 10 - 10 = 180, which
// the content takes in place of its natural 40. Along the scroll axis it keeps its natural 500,
// though the viewport is 300 wide.
TEST_F(ScrollTest, AHorizontalScrollOffersItsContentTheHeightInsideTheInsets) {
    const NodeId node = mount(scroll(erase(label("body"))).horizontal().insets({10, 20, 10, 20}), owner);
    const NodeId content = *tree::first_child(node);
    headless->set_natural_size(content, {500, 40});
    with_tree([&](LayoutTree& tree) { tree.set_viewport_size(300, 200); });
    tree::relayout();
    EXPECT_EQ(tree::frame(content)->height, 180);
    EXPECT_EQ(tree::frame(content)->width, 500) << "no limit along the scroll axis";
}

// With no native phases set, the first offset reports User, the next two add no phase, and Idle
// follows once the offsets pause. The offset callback still gets all three values.
TEST_F(ScrollTest, WithoutNativePhasesOffsetsGiveOneScrollingAndOneIdleAfterThePause) {
    std::vector<ScrollPhase> phases;
    std::vector<double> offsets;
    const NodeId node = mount(scroll(erase(label("body")))
                                  .on_phase([&](ScrollPhase phase) { phases.push_back(phase); })
                                  .on_offset([&](double, double y) { offsets.push_back(y); }),
                              owner);
    EXPECT_TRUE(props(node).report_offsets) << "phases come from offsets here";
    offset(node, 10);
    offset(node, 20);
    offset(node, 30);
    EXPECT_THAT(phases, ElementsAre(ScrollPhase::User));
    ASSERT_TRUE(run_loop_until([&] { return phases.size() == 2; }));
    EXPECT_THAT(phases, ElementsAre(ScrollPhase::User, ScrollPhase::Idle));
    EXPECT_THAT(offsets, ElementsAre(10, 20, 30));
}

// The injected offset must not produce User, and the second of two equal phase events is dropped.
// Waiting twice the settle delay gives a wrongly started settle task time to report Idle.
TEST_F(ScrollTest, WithNativePhasesOffsetsStartNoSettling) {
    set_capability(Cap::ScrollPhases, SupportLevel::Native);
    std::vector<ScrollPhase> phases;
    const NodeId node =
        mount(scroll(erase(label("body"))).on_phase([&](ScrollPhase phase) { phases.push_back(phase); }), owner);
    EXPECT_FALSE(props(node).report_offsets);
    EXPECT_TRUE(props(node).report_phases);
    offset(node, 10);
    HeadlessTree::inject(node, ev::ScrollingChanged{ScrollPhase::Decelerating});
    HeadlessTree::inject(node, ev::ScrollingChanged{ScrollPhase::Decelerating});
    wait_past_settling();
    EXPECT_THAT(phases, ElementsAre(ScrollPhase::Decelerating));
}

// The offset starts the settling, then its owner goes away before the delay is over. User was
// reported before that; Idle must not follow.
TEST_F(ScrollTest, ASettleTaskFiringAfterItsOwnerIsGoneDoesNothing) {
    std::vector<ScrollPhase> phases;
    const Owner page = create_child_owner(owner);
    const NodeId node =
        mount(scroll(erase(label("body"))).on_phase([&](ScrollPhase phase) { phases.push_back(phase); }), page);
    offset(node, 10);
    dispose_owner(page);
    wait_past_settling();
    EXPECT_THAT(phases, ElementsAre(ScrollPhase::User));
}

TEST_F(ScrollTest, ScrollingTakesTheFocusOnlyWhereTheToolkitDismissesTheKeyboardPartly) {
    for (const SupportLevel level : {SupportLevel::Partial, SupportLevel::Native, SupportLevel::Unsupported}) {
        SCOPED_TRACE(static_cast<int>(level));
        set_capability(Cap::ScrollKeyboardDismiss, level);
        // Each round makes and focuses a new field, since the round with partial support takes the
        // focus away from its own. With native or no support the field stays focused.
        const NodeId field = create_child(root, "kuv.text_field", {});
        HeadlessTree::inject(field, ev::FocusChanged{true});
        ASSERT_EQ(focused_node(), field);
        const NodeId node = mount(scroll(erase(label("body"))).dismiss_keyboard(), owner);
        EXPECT_TRUE(props(node).keyboard_dismissal);
        offset(node, 5);
        EXPECT_EQ(headless->node(field)->focused, level != SupportLevel::Partial);
    }
}

TEST_F(ScrollTest, ARequestWrittenAfterMountingScrollsOnceOnTheNextTurn) {
    auto target = create_signal(owner, std::optional<ScrollTarget>(ScrollEdge::Bottom));
    mount(scroll(erase(label("body"))).requests(Binding<std::optional<ScrollTarget>>::of(target)), owner);
    const auto scrolls = [&] { return std::ranges::count(record->operations, "scroll_to"); };
    drain_effects();
    run_loop_until([] { return true; });
    EXPECT_EQ(scrolls(), 0) << "a request written before mounting is not executed";

    target.set(ScrollTarget{RevealElement{"row:7"}});
    // Draining takes the request out of the binding at once, while the scroll itself waits for the
    // main loop. The signal is thus empty before the operation count moves.
    drain_effects();
    EXPECT_EQ(target.get_untracked(), std::nullopt);
    EXPECT_EQ(scrolls(), 0) << "not before the next turn of the main loop";
    ASSERT_TRUE(run_loop_until([&] { return scrolls() == 1; }));
}

// A value coming from the node goes into the signal and stops there: 42 causes no update. A value
// set by the application goes the other way and is limited to the range, so 250 is sent as 100.
TEST_F(ScrollTest, TheScrollValueIsNotEchoedAndOtherValuesAreClamped) {
    auto value = create_signal(owner, 0.0);
    const NodeId node =
        mount(scroll(erase(label("body"))).value(Binding<double>::of(value), ValueRange{0.0, 100.0}), owner);
    EXPECT_TRUE(props(node).report_value);
    const auto sent = [&] { return sent_updates<ScrollValueUpdate>(*record, node); };
    HeadlessTree::inject(node, ev::ScrollValue{42.0});
    drain_effects();
    EXPECT_EQ(value.get_untracked(), 42.0);
    EXPECT_TRUE(sent().empty()) << "the viewport's own value is not sent back";

    value.set(250.0);
    drain_effects();
    EXPECT_THAT(sent(), ElementsAre(ScrollValueUpdate{100.0, false}));
}

} // namespace
} // namespace kuv::testing
