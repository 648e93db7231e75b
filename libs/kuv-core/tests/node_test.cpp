/*
 * Checks the life of a node: creation under a parent, handlers, detaching and release.
 * create_child makes the node, lets pending events run and only then attaches it. A node also
 * belongs to the owner current at its creation, and it is freed once it is both detached and its
 * owner is gone, in either order. The tests look at the result through the headless tree and
 * through the free functions in `tree`, which also accept keys of nodes that no longer exist.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include <thread>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class NodeTest : public CoreTest {};

TEST_F(NodeTest, ChildrenAreCreatedLiveAndAttachedInCallOrder) {
    const NodeId first = create_child(root, "kuv.label", {});
    const NodeId second = create_child(root, "kuv.button", {});
    EXPECT_NE(first, second);
    EXPECT_TRUE(tree::contains(first));
    EXPECT_EQ(tree::child_count(root), 2u);
    EXPECT_EQ(headless->node(root)->children, (std::vector<NodeId>{first, second}));
    EXPECT_EQ(headless->node(first)->owner, current_owner());
    EXPECT_TRUE(headless->node(first)->native);
}

TEST_F(NodeTest, CreationPumpsBeforeAttaching) {
    // Posts a click in the middle of create_child. The handler sees 0 children, so the event was
    // delivered while the new node was still unattached.
    record->on_operation = [&](std::string_view operation) {
        if (operation == "create_node") post_event(root, ev::Clicked{});
    };
    std::vector<std::size_t> children_seen;
    with_tree([&](Tree& tree) {
        tree.set_event_handler(root, std::make_shared<const EventHandler>(
                                         [&](const Event&) { children_seen.push_back(tree::child_count(root)); }));
    });
    create_child(root, "kuv.label", {});
    // Clears the hook, which would otherwise post another click for each node created later.
    record->on_operation = nullptr;
    EXPECT_THAT(children_seen, ElementsAre(0u));
    EXPECT_EQ(tree::child_count(root), 1u);
}

TEST_F(NodeTest, LayoutChildrenHaveNoNativeViewAndStateStaysAliveWithTheNode) {
    const NodeId layout = create_layout_child(root, std::make_shared<IntrinsicDelegate>());
    EXPECT_EQ(tree::node_kind(layout), "kuv.layout");
    EXPECT_FALSE(headless->node(layout)->native);

    auto state = std::make_shared<IntrinsicDelegate>();
    std::weak_ptr<IntrinsicDelegate> watch = state;
    // The state is moved in, so from here the node holds the only strong reference. The weak
    // pointer proves that the node keeps it alive and uses that same object as its delegate.
    const NodeId container = create_child_with_state(layout, "kuv.container", {}, std::move(state));
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(headless->node(container)->delegate.get(), watch.lock().get());
}

TEST(NodeCreation, PanicsBeforeMount) {
    // The tree is installed per thread, so a new thread surely has none. Both panics are caught
    // inside it, because an exception leaving a thread function ends the process.
    std::thread([] {
        EXPECT_THROW(create_child(NodeId{0, 1}, "kuv.label", {}), Panic);
        try {
            create_child(NodeId{0, 1}, "kuv.label", {});
        } catch (const Panic& panic) {
            EXPECT_STREQ(panic.what(), "kuv: no tree installed on this thread");
        }
    }).join();
}

TEST_F(NodeTest, AMissingParentPanicsAtAttachAndFreesTheTree) {
    const NodeId gone = create_child(root, "kuv.label", {});
    // close_window serves here to free the node, which leaves `gone` as a key without a node.
    with_tree([&](Tree& tree) { tree.close_window(gone); });
    try {
        create_child(gone, "kuv.label", {});
        ADD_FAILURE();
    } catch (const Panic& panic) {
        EXPECT_STREQ(panic.what(), "attach to missing parent");
    }
    // The panic starts deep inside a tree operation; that this call still works shows that the
    // tree was given back on the way out.
    EXPECT_TRUE(tree::contains(root));
}

TEST_F(NodeTest, StaleKeysNeverNameANewerNode) {
    const NodeId gone = create_child(root, "kuv.label", {});
    with_tree([&](Tree& tree) { tree.close_window(gone); });
    const NodeId reused = create_child(root, "kuv.label", {});
    // The slot is used again, so both keys share an index and differ only in version. Queries with
    // the old key answer as for a missing node, not with the data of the new one.
    EXPECT_EQ(reused.index, gone.index);
    EXPECT_FALSE(tree::contains(gone));
    EXPECT_EQ(tree::first_child(gone), std::nullopt);
    EXPECT_EQ(tree::child_count(gone), 0u);
}

TEST_F(NodeTest, RemovingDetachesWithoutDestroying) {
    const NodeId child = create_child(root, "kuv.label", {});
    tree::remove(child);
    // The owner is still alive, so the node outlives its removal and could be attached again.
    EXPECT_TRUE(tree::contains(child));
    EXPECT_EQ(tree::child_count(root), 0u);
}

TEST_F(NodeTest, ADetachedNodeIsReleasedWithItsSubtreeWhenItsOwnerGoes) {
    const Owner piece = create_owner();
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    const auto [outer, inner] = with_owner(piece, [&] {
        const NodeId made = create_child(root, "kuv.container", {});
        const NodeId leaf = create_child(made, "kuv.label", {});
        attach_node_handler(leaf, [captured](const Value&) {});
        return std::pair{made, leaf};
    });
    // Leaves the handler on the leaf as the last holder of the value, so `watch` expires only when
    // that handler is destroyed.
    captured.reset();
    tree::remove(outer);
    EXPECT_TRUE(tree::contains(outer));
    // `outer` is already detached, so the end of its owner frees it together with `inner`, which
    // was still attached to it.
    dispose_owner(piece);
    EXPECT_FALSE(tree::contains(outer));
    EXPECT_FALSE(tree::contains(inner));
    EXPECT_TRUE(watch.expired());
}

TEST_F(NodeTest, AttachedNodesOfAGoneOwnerStayUntilDetached) {
    const Owner piece = create_owner();
    const NodeId child = with_owner(piece, [&] { return create_child(root, "kuv.label", {}); });
    // The reverse order of the test above: the owner goes first, the attached node stays usable,
    // and the later detach frees it.
    dispose_owner(piece);
    EXPECT_TRUE(tree::contains(child));
    tree::detach(child);
    EXPECT_FALSE(tree::contains(child));
}

TEST_F(NodeTest, OwnedHandlersRunUnderTheirOwnerOnlyWhileItLives) {
    const Owner first = create_owner(), second = create_owner();
    std::vector<std::string> calls;
    with_owner(first, [&] {
        attach_node_handler(root, [&](const Value& value) {
            EXPECT_EQ(current_owner(), first);
            calls.push_back("first:" + std::to_string(value.code()));
        });
    });
    with_owner(second, [&] {
        attach_node_handler(root, [&](const Value& value) {
            calls.push_back("second:" + std::to_string(value.code()));
            // The panic is contained: post_event returns normally and the current owner is as
            // before.
            throw Panic("second");
        });
    });
    const Owner before = current_owner();
    post_event(root, ev::Clicked{});
    EXPECT_EQ(current_owner(), before);
    dispose_owner(first);
    post_event(root, ev::Submitted{});
    // The number is the event's kind, 0 for Clicked and 2 for Submitted. The second event reaches
    // only the second handler, since the owner of the first is gone.
    EXPECT_THAT(calls, ElementsAre("first:0", "second:0", "second:2"));
    dispose_owner(second);
}

TEST_F(NodeTest, SignalWritesOfHandlersRunTheirEffectsOnceAfterEveryHandlerOfTheEvent) {
    auto count = create_signal(owner, 0);
    std::vector<std::string> calls;
    with_owner(owner, [&] {
        create_effect([&, count] { calls.push_back("effect:" + std::to_string(count.get())); });
        for (const char* name : {"a", "b"}) {
            attach_node_handler(root, [&, count, name](const Value&) {
                // Reads the signal without subscribing to it.
                count.set(count.get_untracked() + 1);
                calls.push_back(name);
            });
        }
    });
    post_event(root, ev::Clicked{});
    // Each handler adds 1, yet the effect runs once, with 2. No "effect:1" appears, because
    // effects wait until both handlers are done.
    EXPECT_THAT(calls, ElementsAre("effect:0", "a", "b", "effect:2"));
}

TEST_F(NodeTest, PresentedWindowsGetARootAfterTheMainWindow) {
    const auto presented = tree::present_window(AppConfig{}, 0);
    EXPECT_EQ(presented.outcome, WindowOutcome::Created);
    EXPECT_EQ(tree::node_kind(presented.root), "kuv.container");
    // Presenting another window does not change which one is the main window.
    EXPECT_EQ(tree::main_window(), root);
    tree::destroy_subtree(presented.root);
    EXPECT_FALSE(tree::contains(presented.root));
    // The last window's subtree goes; its entry stays, so it is still the main window.
    tree::destroy_subtree(root);
    EXPECT_FALSE(tree::contains(root));
    EXPECT_EQ(tree::main_window(), root);
}

TEST_F(NodeTest, ElementIdsLandOnTheIdHostAndAreFound) {
    const NodeId wrapper = create_child(root, "kuv.container", {});
    const NodeId inner = create_child(wrapper, "kuv.label", {});
    // From here an id set on the wrapper belongs to the inner node, and the lookup returns that
    // one. The id is kept as written, with its colon and "%20" not decoded.
    with_tree([&](Tree& tree) { tree.set_id_host(wrapper, inner); });
    tree::set_element_id(wrapper, "planner.title:a%20b");
    EXPECT_EQ(tree::find_by_element_id("planner.title:a%20b"), inner);
    EXPECT_EQ(with_tree([](Tree& tree) { return tree.mounted_element_ids(); }),
              std::vector<std::string>{"planner.title:a%20b"});
}

} // namespace
} // namespace kuv::testing
