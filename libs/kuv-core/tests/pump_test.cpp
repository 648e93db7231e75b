/*
 * Checks how queued events, deferred callbacks and reactive effects take turns when the tree is
 * released. Anything posted while with_tree holds the tree waits and is dispatched as the access
 * ends; posted outside, it is dispatched before post_event returns. Within a pass, events go
 * first, then the effects their handlers triggered, and work that arises later may need another
 * pass, which pump_pass counts. The handlers installed by record_events append a name and an event
 * code to seen, so "root:0" is a click on root and "root:2" a Submitted.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PumpTest : public CoreTest {
protected:
    // Passing NativeView::Without makes a wrapper node, one with no native view, which the tests
    // of handler chains need.
    NodeId add_child(NodeId parent, NativeView native = NativeView::Own) {
        return with_tree([&](Tree& tree) {
            NodeId child = tree.create_node("kuv.button", {}, nullptr, {}, native, MeasureBoundary::Passes, current_owner());
            tree.append_child(parent, child);
            return child;
        });
    }
};

TEST_F(PumpTest, EventsRunBeforeDeferredCallbacks) {
    std::vector<std::string> order;
    // An action's handling makes no tree call, whose own epilogue would run
    // the deferred callbacks first.
    const auto action = menu::register_handler([&] { order.push_back("event"); });
    with_tree([&](Tree&) {
        run_or_defer([&] { order.push_back("deferred"); });
        // Posted after the callback was deferred but run before it, so the order is set by the
        // kind of work and not by arrival. Holding the tree keeps both waiting until the block
        // ends.
        post_event(std::nullopt, ev::Action{action});
        EXPECT_TRUE(order.empty());
    });
    menu::remove_handler(action);
    EXPECT_THAT(order, ElementsAre("event", "deferred"));
}

TEST_F(PumpTest, HandlersOfANodeRunInRegistrationOrder) {
    record_events(root, "first");
    record_events(root, "second");
    post_event(root, ev::Clicked{});
    post_event(std::nullopt, ev::Submitted{});  // no target: the main window
    // A second registration adds to the first instead of replacing it, and each event visits both
    // handlers before the next event starts.
    EXPECT_THAT(seen, ElementsAre("first:0", "second:0", "first:2", "second:2"));
}

TEST_F(PumpTest, AnEventPostedByAHandlerRunsAfterTheQueuedOnesInTheSamePass) {
    const NodeId other = add_child(root);
    record_events(other, "other");
    with_tree([&](Tree& tree) {
        tree.set_event_handler(root, std::make_shared<const EventHandler>([&](const Event& event) {
            seen.push_back("root:" + std::to_string(event.code()));
            // By now TextChanged is already queued behind the click, so this event joins the end:
            // the queue reads click, text change, then Submitted for the other node.
            if (event.is(EventKind::Clicked)) post_event(other, ev::Submitted{});
        }));
    });
    const auto before = pump_pass();
    // One access holds both posts, so a single pass finds them together.
    with_tree([&](Tree&) {
        post_event(root, ev::Clicked{});
        post_event(root, ev::TextChanged{"x"});
    });
    EXPECT_THAT(seen, ElementsAre("root:0", "root:1", "other:2"));
    // The event posted by the handler was taken up by the running pass, so the count rises by one
    // and not by two.
    EXPECT_EQ(pump_pass(), before + 1);
}

TEST_F(PumpTest, AnEffectPostingDuringTheDrainCausesOneMorePass) {
    auto trigger = with_owner(owner, [] { return Signal<int>(0); });
    with_owner(owner, [&] {
        create_effect([&] {
            if (trigger.get() == 1) post_event(root, ev::Submitted{});
        });
    });
    record_events(root, "root");
    // No flush scheduler is installed and the event below reaches no handler
    // (whose batch would drain): the effect waits for the end of the pass.
    trigger.set(1);
    const auto before = pump_pass();
    post_event(add_child(root), ev::Clicked{});
    EXPECT_THAT(seen, ElementsAre("root:2"));
    // Adding the child runs no pass because nothing is pending. The click takes the first pass;
    // the effect, drained at its end, posts Submitted, which takes the second.
    EXPECT_EQ(pump_pass(), before + 2);
}

TEST_F(PumpTest, WritesOfAllHandlersOfOneEventDrainOnce) {
    auto value = with_owner(owner, [] { return Signal<int>(0); });
    int runs = 0;
    with_owner(owner, [&] {
        create_effect([&] {
            value.get();
            ++runs;
        });
    });
    for (int i = 0; i < 2; ++i) {
        with_tree([&](Tree& tree) {
            tree.set_event_handler(root, std::make_shared<const EventHandler>([&](const Event&) {
                value.update([](int& v) { ++v; });
                // Still 1 in both handlers: the first handler's write has not drained when the
                // second one runs.
                EXPECT_EQ(runs, 1);
            }));
        });
    }
    post_event(root, ev::Clicked{});
    // One run at creation and one for the two writes together. Draining after each handler would
    // give 3.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(value.get_untracked(), 2);
}

TEST_F(PumpTest, AGainedFocusIsHandledBeforeTheLossReportedFirst) {
    const NodeId a = add_child(root), b = add_child(root);
    record_events(a, "a");
    record_events(b, "b");
    with_tree([&](Tree&) {
        // The loss is posted first, as a toolkit may report it, but the gain is dispatched ahead
        // of it.
        post_event(a, ev::FocusChanged{false});
        post_event(b, ev::FocusChanged{true});
    });
    EXPECT_THAT(seen, ElementsAre("b:11", "a:11"));
    // The loss of a, handled last, does not clear the focus that b has gained.
    EXPECT_EQ(focused_node(), b);
}

TEST_F(PumpTest, DisabledNodesMissInteractionButNotReleasesOrLeaves) {
    const NodeId button = add_child(root);
    record_events(button, "b");
    // Sent while the button is still enabled, so that a press is under way when the window is
    // disabled.
    post_event(button, ev::Press{{}, ev::PressState::Pressed});
    // The tree alone: the press stays in progress, so its release has something to end.
    with_tree([&](Tree& tree) { tree.set_enabled(root, false); });
    // Starting an interaction is refused, while ending one gets through, so a control is not left
    // pressed or hovered. The same event type can go either way: Press depends on its state and
    // Hover on its phase. TextChanged reports a change and is delivered as well.
    const struct {
        Event event;
        bool delivered;
    } cases[] = {
        {ev::Clicked{}, false},
        {ev::Press{{}, ev::PressState::Pressed}, false},
        {ev::Press{{}, ev::PressState::Released}, true},
        {ev::Hover{{}, ev::HoverPhase::Entered}, false},
        {ev::Hover{{}, ev::HoverPhase::Left}, true},
        {ev::KeyInput{}, false},
        {ev::TextChanged{"t"}, true},
    };
    for (const auto& [event, delivered] : cases) {
        SCOPED_TRACE(static_cast<int>(event.code()));
        seen.clear();
        post_event(button, event);
        EXPECT_EQ(seen.size(), delivered ? 1u : 0u);
    }
}

TEST_F(PumpTest, KeyAndFocusEventsAlsoReachWrapperAncestors) {
    const NodeId wrapper = add_child(root, NativeView::Without);
    const NodeId control = add_child(wrapper);
    record_events(control, "control");
    record_events(wrapper, "wrapper");
    post_event(control, ev::KeyInput{});
    post_event(control, ev::Clicked{});
    // The key event goes to the control first and then up to its wrapper; the click stays with the
    // control.
    EXPECT_THAT(seen, ElementsAre("control:35", "wrapper:35", "control:0"));
}

TEST_F(PumpTest, HandlerChainStopsAfterSixteenWrappers) {
    NodeId at = root;
    for (int i = 0; i < 20; ++i) {
        at = add_child(at, NativeView::Without);
        record_events(at, "w");
    }
    const NodeId leaf = add_child(at);
    // The leaf has no handler of its own and each of the 20 wrappers above it has one, so 16 means
    // that the climb ended early.
    EXPECT_EQ(tree::handler_chain(leaf).size(), 16u);
}

TEST_F(PumpTest, ActionsRunTheirHandlerOrWarn) {
    log::Capture capture;
    int runs = 0;
    const auto id = menu::register_handler([&] { ++runs; });
    post_event(std::nullopt, ev::Action{id});
    EXPECT_EQ(runs, 1);
    // Removal leaves an id that a late event can still name. Such an event is logged and otherwise
    // ignored, so the run count stays at 1.
    menu::remove_handler(id);
    post_event(std::nullopt, ev::Action{id});
    EXPECT_EQ(runs, 1);
    EXPECT_THAT(capture.messages("kuv_core::menu"),
                ElementsAre(HasSubstr(fmt::format("menu action {} has no handler", id))));
}

TEST_F(PumpTest, ObserverSeesEveryEventBeforeHandlers) {
    record_events(root, "handler");
    set_action_observer(std::make_shared<const ActionObserver>(
        [&](std::optional<NodeId> target, const Event& event) {
            seen.push_back((target ? "observer:" : "observer-none:") + std::to_string(event.code()));
        }));
    with_tree([&](Tree&) {
        post_event(root, ev::Clicked{});
        post_event(root, ev::Submitted{});
    });
    // The observer captures this test's fixture by reference and must not remain installed after
    // it.
    set_action_observer(nullptr);
    // The observer has seen both events before the first handler runs; the two do not alternate
    // event by event.
    EXPECT_THAT(seen, ElementsAre("observer:0", "observer:2", "handler:0", "handler:2"));
}

TEST_F(PumpTest, APanickingHandlerIsContainedAndTheRuntimeRecovers) {
    log::Capture capture;
    record_events(root, "root");
    with_tree([&](Tree& tree) {
        // Registered after the recording handler, so the click is noted in seen before this one
        // throws.
        tree.set_event_handler(root, std::make_shared<const EventHandler>([&](const Event& event) {
            if (event.is(EventKind::Clicked)) throw Panic("boom");
        }));
    });
    with_tree([&](Tree&) {
        post_event(root, ev::Clicked{});
        post_event(root, ev::Submitted{});
    });
    EXPECT_THAT(seen, ElementsAre("root:0"));  // the queued Submitted was dropped
    EXPECT_THAT(capture.messages("kuv_core::tree"),
                ElementsAre(HasSubstr("a native event handler panicked and was contained")));
    // Reading the captured messages does not clear them: the same single message holds both the
    // headline and the cause.
    EXPECT_THAT(capture.messages("kuv_core::tree"), ElementsAre(HasSubstr("Cause: boom")));

    auto value = with_owner(owner, [] { return Signal<int>(0); });
    int observed = -1;
    with_owner(owner, [&] { create_effect([&] { observed = value.get(); }); });
    // A batch drains its writes when it closes. The effect seeing 5 shows that the contained panic
    // left no batch or drain half open.
    batch([&] { value.set(5); });
    EXPECT_EQ(observed, 5);
    post_event(root, ev::Submitted{});
    EXPECT_THAT(seen, ElementsAre("root:0", "root:2"));
}

TEST_F(PumpTest, AnEffectPanickingInTheHandlersDrainLeavesTheRuntimeUsable) {
    log::Capture capture;
    auto source = with_owner(owner, [] { return Signal<int>(0); });
    std::vector<int> later;
    with_owner(owner, [&] {
        // Created before the recording effect and so run before it, which means its panic cuts the
        // drain short while the other effect is still waiting.
        create_effect([&] {
            if (source.get() == 1) throw Panic("in the drain");
        });
        create_effect([&] { later.push_back(source.get()); });
    });
    with_tree([&](Tree& tree) {
        tree.set_event_handler(root, std::make_shared<const EventHandler>([&](const Event&) { source.set(1); }));
    });
    post_event(root, ev::Clicked{});
    EXPECT_THAT(capture.messages("kuv_core::tree"), ElementsAre(HasSubstr("Cause: in the drain")));
    EXPECT_EQ(later, (std::vector<int>{0}));  // dropped with the failing drain

    batch([&] { source.set(2); });
    // The value 1 is never observed: the dropped run is not made up for, and the next write brings
    // the effect straight to 2.
    EXPECT_EQ(later, (std::vector<int>{0, 2}));
}

TEST_F(PumpTest, DeferredCallbacksThatDeferMoreRunInDeferralOrderAndFailuresAreContained) {
    log::Capture capture;
    std::vector<int> order;
    with_tree([&](Tree&) {
        run_or_defer([&] {
            order.push_back(1);
            // Holding the tree again is what makes this callback wait; with the tree free it would
            // run on the spot. It joins the queue behind the callback that pushes 2, hence 1, 2,
            // 3.
            with_tree([&](Tree&) { run_or_defer([&] { order.push_back(3); }); });
        });
        // Placed between two working callbacks to show that its failure stops neither the one
        // after it nor the one deferred later.
        run_or_defer([] { throw Panic("deferred"); });
        run_or_defer([&] { order.push_back(2); });
    });
    EXPECT_THAT(order, ElementsAre(1, 2, 3));
    EXPECT_THAT(capture.messages("kuv_core"), ElementsAre(HasSubstr("a posted main-thread task panicked")));
}

TEST_F(PumpTest, PointerKindEventsSetTheInputKindSignal) {
    record_events(root, "root");
    post_event(std::nullopt, ev::PointerKind{PointerDevice::Touch});
    EXPECT_EQ(input_kind().get_untracked(), PointerDevice::Touch);
    // An event without a target normally goes to the main window, but this one just updates the
    // signal and reaches no handler there.
    EXPECT_TRUE(seen.empty());
}

} // namespace
} // namespace kuv::testing
