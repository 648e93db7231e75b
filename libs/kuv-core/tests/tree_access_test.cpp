/*
 * Pins down who may use the tree and what happens when an access ends. One access holds the tree
 * at a time; a required call made meanwhile panics, while an optional one answers none or false. A
 * successful access releases the tree, dispatches queued events and then runs deferred callbacks
 * before it returns; one that throws leaves the queue for the next. Other tests cover state kept
 * beside the tree, such as the focused node, window scope, input kind and shield, including what
 * is reset when a tree is replaced or its thread ends.
 */
#include <kuv/tree/testing/core_fixture.hpp>
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/spec/typed_text.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include <thread>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

// Compares the whole message, not a part of it. An exception of another type passes through and
// fails the calling test.
void expect_panic(const std::function<void()>& work, const std::string& message) {
    try {
        work();
        ADD_FAILURE() << "expected a panic: " << message;
    } catch (const Panic& panic) {
        EXPECT_EQ(std::string(panic.what()), message);
    }
}

// Runs on a bare thread, as the fixture would install a tree on this one.
TEST(TreeAccess, WithoutATreeRequiredAccessPanicsAndOptionalAccessAnswersNone) {
    std::thread([] {
        EXPECT_FALSE(tree_installed());
        expect_panic([] { tree::contains(NodeId{0, 1}); }, "kuv: no tree installed on this thread");
        expect_panic([] { tree::main_window(); }, "kuv: no tree installed on this thread");
        EXPECT_EQ(tree::try_main_window(), std::nullopt);
        EXPECT_EQ(tree::try_is_dark(), std::nullopt);
        // The failed attempts have not left anything behind that looks like an installed tree.
        EXPECT_FALSE(tree_installed());
    }).join();
}

class TreeAccessTest : public CoreTest {};

TEST_F(TreeAccessTest, ReentrantUsePanicsAndRestoresTheMarker) {
    with_tree([&](Tree&) {
        EXPECT_TRUE(tree_installed());
        // The outer access still holds the tree, so a second required access panics instead of
        // sharing it.
        expect_panic([&] { tree::contains(root); }, "kuv: tree already in use");
        // The optional accessors are meant for callers that may run at such a moment, so they
        // report that there is no answer instead of panicking.
        EXPECT_EQ(tree::try_main_window(), std::nullopt);
        EXPECT_EQ(tree::try_is_dark(), std::nullopt);
        EXPECT_EQ(tree::toolkit_palette().has_value(), false);
        EXPECT_EQ(tree::system_reduce_motion(), std::nullopt);
        EXPECT_EQ(tree::scale_factor(), std::nullopt);
        EXPECT_FALSE(tree::invalidate_all_layout());
    });
    // The panic inside has not left the tree marked as in use, nor has it ended the outer access
    // early.
    EXPECT_TRUE(tree::contains(root));
    EXPECT_EQ(tree::try_main_window(), root);
}

TEST_F(TreeAccessTest, AThrowingOperationReleasesTheTreeAndSkipsThePump) {
    record_events(root, "root");
    EXPECT_THROW(with_tree([&](Tree&) {
                     post_event(root, ev::Clicked{});
                     throw Panic("inside");
                 }),
                 Panic);
    // The exception released the tree but skipped the pump, so the click has been neither
    // delivered nor lost.
    EXPECT_TRUE(seen.empty());
    // The queued event waits for the next successful access.
    EXPECT_TRUE(tree::contains(root));
    EXPECT_THAT(seen, ElementsAre("root:0"));
}

TEST_F(TreeAccessTest, AnEventQueuedDuringATreeOperationIsDispatchedOnceBeforeTheAccessReturns) {
    record_events(root, "root");
    // The headless tree calls this from inside the operation, so the event is posted while the
    // tree is held and has to be queued.
    record->on_operation = [&](std::string_view operation) {
        if (operation == "child_count") post_event(root, ev::Clicked{});
    };
    EXPECT_EQ(tree::child_count(root), 0u);
    record->on_operation = nullptr;
    // The handler has run by the time child_count returns, without a further access.
    EXPECT_THAT(seen, ElementsAre("root:0"));
    tree::contains(root);
    // Still a single entry: the event left the queue when it was dispatched, so the next access
    // does not repeat it.
    EXPECT_THAT(seen, ElementsAre("root:0"));
}

TEST_F(TreeAccessTest, OnlyAnAccessWithEventsPendingRunsAPump) {
    const auto before = pump_pass();
    tree::contains(root);
    EXPECT_EQ(pump_pass(), before);
    // Work recorded without posting (as image results are) still gets a pump.
    mark_events_pending();
    tree::contains(root);
    EXPECT_EQ(pump_pass(), before + 1);
    tree::contains(root);
    // The pump cleared the pending mark, so a further access costs no pass.
    EXPECT_EQ(pump_pass(), before + 1);
}

TEST_F(TreeAccessTest, CallbacksDeferredDuringAnOperationRunAfterItInOrder) {
    std::vector<int> order;
    with_tree([&](Tree&) {
        run_or_defer([&] { order.push_back(1); });
        run_or_defer([&] { order.push_back(2); });
        EXPECT_TRUE(order.empty());
    });
    EXPECT_THAT(order, ElementsAre(1, 2));
    // No access is under way here, so the callback runs at once instead of waiting.
    run_or_defer([&] { order.push_back(3); });
    EXPECT_THAT(order, ElementsAre(1, 2, 3));
}

TEST_F(TreeAccessTest, InputTextGoesToTextFieldsAsAValueAndToOtherNodesAsAnEvent) {
    const NodeId field = with_tree([](Tree& tree) {
        return tree.create_node("kuv.text_field", {}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, current_owner());
    });
    const NodeId label = with_tree([](Tree& tree) {
        return tree.create_node("kuv.label", {}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, current_owner());
    });
    std::vector<std::string> texts;
    with_tree([&](Tree& tree) {
        tree.set_event_handler(label, std::make_shared<const EventHandler>([&](const Event& event) {
            if (const auto* custom = event.get<ev::Custom>()) texts.push_back(custom->name + "=" + custom->text);
        }));
    });
    tree::set_input_text(field, "typed");
    ASSERT_EQ(record->modifiers.size(), 1u);
    // The text field receives its text as a typed change that the toolkit applies, and no event is
    // sent to the label's handler.
    EXPECT_EQ(record->modifiers[0].second.get<TextFieldText>()->text, "typed");
    EXPECT_TRUE(texts.empty());
    tree::set_input_text(label, "said");
    // A node without text input cannot hold the value, so its handlers get the text in a custom
    // event under a fixed name.
    EXPECT_THAT(texts, ElementsAre("kuv:synthesized-text=said"));
    // The count is still the one from the text field: the label's text did not become a change as
    // well.
    EXPECT_EQ(record->modifiers.size(), 1u);
}

TEST_F(TreeAccessTest, NodeTextAndVisibilityComeFromTheTree) {
    const NodeId field = with_tree([](Tree& tree) {
        const NodeId node = tree.create_node("kuv.text_field", {}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, current_owner());
        tree.set_input_value(node, "milk", 0);
        return node;
    });
    EXPECT_EQ(tree::node_text(field.packed()), "milk");
    // A packed key that lost its odd version bit names the same node.
    EXPECT_EQ(tree::node_text(field.packed() & ~(std::uint64_t{1} << 32)), "milk");
    // The node still has its text, but reading it needs the tree, so the answer is none until the
    // access ends.
    with_tree([&](Tree&) { EXPECT_EQ(tree::node_text(field.packed()), std::nullopt); });  // the tree is held

    // Returns the visibility after the change: a new node is visible, so the first call hides it
    // and gives false.
    EXPECT_FALSE(tree::toggle_visible(field));
    EXPECT_TRUE(tree::toggle_visible(field));
    with_tree([&](Tree& tree) { tree.detach(field); });
}

TEST(InputKind, StartsFromTheTreesPrimaryDevice) {
    for (const auto device : {PointerDevice::Touch, PointerDevice::Pen}) {
        SCOPED_TRACE(static_cast<int>(device));
        with_fresh_core([&](FreshCore& core) {
            // Set before the signal is first read, as it takes its starting value from the tree.
            // That is also why each device gets a fresh core.
            core.record->primary_input_kind = device;
            EXPECT_EQ(input_kind().get_untracked(), device);
        });
    }
    on_fresh_thread([] { EXPECT_EQ(input_kind().get_untracked(), PointerDevice::Mouse); });  // no tree
}

TEST_F(TreeAccessTest, TwoCallAccessorsMakeBothCallsInOneUse) {
    const NodeId child = with_tree([&](Tree& tree) {
        NodeId created = tree.create_node("kuv.label", {}, nullptr, {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, current_owner());
        tree.append_child(root, created);
        return created;
    });
    // The frame starts at 10 and is 30 high, so its bottom edge is at 40.
    headless->set_frame(child, {0, 10, 50, 30});
    EXPECT_EQ(tree::first_child_bottom(root), 40.0);
    // This node has no children, which counts as 0 and not as an error.
    EXPECT_EQ(tree::first_child_bottom(child), 0.0);
    // Forgets the calls made so far, so the list below shows just what the next accessor does.
    record->operations.clear();
    auto [ancestor, offset] = tree::gesture_ancestor(child.packed(), GestureKind::Tap);
    // No node here listens for a tap, so the search ends with the none id, not with an empty
    // optional.
    EXPECT_TRUE(ancestor.is_none());
    EXPECT_THAT(record->operations, ElementsAre("gesture_ancestor"));
}

TEST_F(TreeAccessTest, ReplacingTheTreeDropsTheOldOne) {
    const auto holders = record.use_count();  // the fixture and the installed tree
    install_tree(std::make_unique<HeadlessTree>(std::make_shared<HeadlessTree::Record>()));
    // Installing the new tree destroyed the old one, which gave up its share of the record; the
    // fixture's share remains.
    EXPECT_EQ(record.use_count(), holders - 1);
    // A tree is installed but has no window yet, so the message differs from the one for a thread
    // without a tree.
    expect_panic([] { tree::main_window(); }, "index out of range");
    EXPECT_TRUE(tree::try_is_dark().has_value());
}

TEST_F(TreeAccessTest, FocusedNodeFollowsGainsAndOnlyItsOwnLoss) {
    // Need not exist in the tree: the focus record compares ids and does not look the node up.
    const NodeId other{99, 1};
    with_tree([&](Tree& tree) { tree.set_focus_state(root, true); });
    EXPECT_EQ(focused_node(), root);
    with_tree([&](Tree& tree) { tree.set_focus_state(other, false); });
    // A loss counts only for the node that holds the focus. Otherwise a late loss from one node
    // would erase the focus another has just gained.
    EXPECT_EQ(focused_node(), root);
    with_tree([&](Tree& tree) { tree.set_focus_state(root, false); });
    EXPECT_EQ(focused_node(), std::nullopt);
}

// A node of the next tree may carry the id of the old tree's focused node.
TEST_F(TreeAccessTest, ANewTreeStartsWithNothingFocused) {
    with_tree([&](Tree& tree) { tree.set_focus_state(root, true); });
    install_tree(std::make_unique<HeadlessTree>(std::make_shared<HeadlessTree::Record>()));
    EXPECT_EQ(focused_node(), std::nullopt);
}

TEST_F(TreeAccessTest, WindowScopeNestsAndRestoresAfterAFailure) {
    // Made-up ids are enough, as the scope only remembers which root is current.
    const NodeId outer{1, 1}, inner{2, 1};
    with_window_scope(outer, [&] {
        EXPECT_THROW(with_window_scope(inner, [&] {
                         EXPECT_EQ(current_window_root(), inner);
                         throw Panic("inner");
                     }),
                     Panic);
        // The inner scope was left by an exception, and the outer root is current again all the
        // same.
        EXPECT_EQ(current_window_root(), outer);
    });
    EXPECT_EQ(current_window_root(), std::nullopt);
}

TEST_F(TreeAccessTest, ShieldReadInsideAnEffectReRunsItOnChange) {
    int runs = 0;
    bool last = false;
    with_owner(owner, [&] {
        create_effect([&] {
            ++runs;
            // The read subscribes the effect to the shield's state, as reading a signal would.
            last = shield::is_active();
        });
    });
    EXPECT_EQ(runs, 1);
    // The token stands for this one raise and has to be handed back to lower it.
    const auto token = shield::raise();
    // The change only marks the effect as due; this drain runs it, so the count goes from 1 to 2.
    drain_effects();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(last);
    shield::lower(token);
    drain_effects();
    EXPECT_FALSE(last);
}

} // namespace
} // namespace kuv::testing

namespace kuv::testing {
namespace {

// Its destructor runs as the thread ends and reports through pointers to the test's locals, which
// outlive the thread because the test joins it.
struct AfterTeardown {
    bool* installed;
    bool* callback_ran;
    std::string* panic;
    ~AfterTeardown() {
        *installed = tree_installed();
        // With the framework state gone there is no queue to join and no later moment to run at,
        // so the callback is expected to be dropped.
        run_or_defer([this] { *callback_ran = true; });
        // The panic must be caught here, since an exception leaving a destructor would end the
        // program.
        try {
            focused_node();
        } catch (const Panic& error) {
            *panic = error.what();
        }
    }
};

TEST(FrameworkState, IsNotRebuiltAfterItsThreadsTeardown) {
    // Starts as true so that the final false can only have been written by the probe.
    bool installed = true, callback_ran = false;
    std::string panic;
    std::thread([&] {
        // Constructed first, so destroyed after the framework state.
        thread_local AfterTeardown probe{&installed, &callback_ran, &panic};
        (void)probe;
        // Creates the framework state after the probe. Thread-local objects are destroyed in
        // reverse order, so the state goes first and the probe meets a thread without it.
        install_tree(std::make_unique<HeadlessTree>());
        EXPECT_TRUE(tree_installed());
    }).join();
    EXPECT_FALSE(installed);
    EXPECT_FALSE(callback_ran);
    // Asking for the focused node panics with a message of its own. Building new state at this
    // point would leave it with no teardown to follow.
    EXPECT_EQ(panic, "kuv: framework state accessed during or after its thread's teardown");
}

} // namespace
} // namespace kuv::testing
