/*
 * Checks how owners form a tree, what disposing one takes down with it and how context values are
 * looked up along the parents. Each case runs in run_fresh, so it starts with a new runtime whose
 * current owner is the root. Results show up in order lists and live-instance counts, or are read
 * from the runtime record through inspect.
 */
#include "reactive_test_support.hpp"

#include <kuv/reactive/reactive.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

using testing::inspect;
using testing::panic_message;
using testing::run_fresh;

std::uint32_t depth_of(Owner owner) {
    return inspect([&](ReactiveRuntime& runtime) { return runtime.owners.at(owner.key()).depth; });
}

TEST(Owner, DepthsFollowTheParents) {
    run_fresh([] {
        Owner child = create_owner();
        Owner grandchild = create_child_owner(child);
        Owner detached = create_detached_owner();
        dispose_owner(child);
        // A disposed parent counts as depth 0 for the new owner, which therefore gets depth 1
        // instead of the 2 a live child would give. The dead parent's key is still recorded.
        Owner under_gone = create_child_owner(child);
        Owner current_gone = with_owner(child, [] { return create_owner(); });
        EXPECT_EQ(depth_of(root_owner()), 0u);
        EXPECT_EQ(depth_of(detached), 0u);
        EXPECT_EQ(depth_of(under_gone), 1u);
        EXPECT_EQ(depth_of(current_gone), 1u);
        EXPECT_FALSE(owner_is_alive(grandchild));
        EXPECT_TRUE(owner_is_alive(under_gone));
        EXPECT_EQ(inspect([&](ReactiveRuntime& runtime) { return runtime.owners.at(under_gone.key()).parent; }),
                  child.key());
    });
}

TEST(Owner, DisposalRunsGrandchildThenChildThenOwnerCleanups) {
    run_fresh([] {
        std::vector<std::string> order;
        Owner owner = create_owner();
        Owner child = create_child_owner(owner);
        Owner grandchild = create_child_owner(child);
        // The registration order differs from the expected one, so the result can come only from
        // the tree. Within one owner, cleanups run in the order they were added.
        on_cleanup(owner, [&] { order.push_back("owner 1"); });
        on_cleanup(child, [&] { order.push_back("child"); });
        on_cleanup(grandchild, [&] { order.push_back("grandchild"); });
        on_cleanup(owner, [&] { order.push_back("owner 2"); });
        dispose_owner(owner);
        EXPECT_EQ(order, (std::vector<std::string>{"grandchild", "child", "owner 1", "owner 2"}));
        EXPECT_FALSE(owner_is_alive(owner));
        EXPECT_FALSE(owner_is_alive(grandchild));
        // A second disposal finds the owner dead and runs nothing, so the list stays at four
        // entries.
        dispose_owner(owner);
        EXPECT_EQ(order.size(), 4u);
    });
}

TEST(Owner, ChildrenGoInListOrderAfterAnEarlierRemoval) {
    run_fresh([] {
        std::vector<std::string> order;
        Owner owner = create_owner();
        for (const char* name : {"A", "B", "C"}) {
            Owner child = create_child_owner(owner);
            on_cleanup(child, [&order, name] { order.push_back(name); });
        }
        const Owner a = Owner(inspect([&](ReactiveRuntime& runtime) { return runtime.owners.at(owner.key()).children[0]; }));
        dispose_owner(a);
        order.clear();
        dispose_owner(owner);
        // Creation order would give B, C. The expected C, B fits a removal that fills A's slot
        // with the last child, turning A, B, C into C, B.
        EXPECT_EQ(order, (std::vector<std::string>{"C", "B"}));
    });
}

TEST(Owner, NodeCleanupsRunBeforeOwnerCleanupsAndNodesAreGoneByThen) {
    run_fresh([] {
        std::vector<std::string> order;
        Owner owner = create_owner();
        Signal<int> value = with_owner(owner, [] { return Signal<int>(1); });
        Effect effect = with_owner(owner, [&] { return create_effect([&] { value.get(); }); });
        inspect([&](ReactiveRuntime& runtime) {
            // Placed straight into the effect's node record, so it belongs to the node and not to
            // the owner's own list.
            runtime.nodes.at(effect.key()).cleanups.push_back([&] { order.push_back("node"); });
        });
        on_cleanup(owner, [&] {
            order.push_back("owner");
            // Getting the disposed message, and not the one for a borrowed runtime, also shows
            // that the runtime is free while owner cleanups run.
            EXPECT_EQ(panic_message([&] { value.get(); }), testing::disposed_read_message(value.site()));
        });
        dispose_owner(owner);
        EXPECT_EQ(order, (std::vector<std::string>{"node", "owner"}));
    });
}

TEST(Owner, CleanupOnADisposedOwnerNeverRuns) {
    run_fresh([] {
        Owner owner = create_owner();
        dispose_owner(owner);
        int live = 0;
        on_cleanup(owner, [counted = testing::Counted(live)] { ADD_FAILURE() << "ran"; });
        // The closure is dropped at registration; a stored one would keep its Counted copy alive
        // and leave the count at 1.
        EXPECT_EQ(live, 0);
    });
}

TEST(Owner, ThrowingCleanupStopsTheRestOfItsList) {
    run_fresh([] {
        std::vector<std::string> order;
        Owner parent = create_owner();
        Owner owner = create_child_owner(parent);
        on_cleanup(owner, [&] { order.push_back("first"); });
        on_cleanup(owner, [] { throw Panic("cleanup failed"); });
        on_cleanup(owner, [&] { order.push_back("dropped"); });
        // The panic leaves through the disposal of the parent before the parent itself is removed.
        // The throwing owner is already dead by then, so its third cleanup is lost, not postponed.
        EXPECT_EQ(panic_message([&] { dispose_owner(parent); }), "cleanup failed");
        EXPECT_EQ(order, std::vector<std::string>{"first"});
        EXPECT_FALSE(owner_is_alive(owner));
        EXPECT_TRUE(owner_is_alive(parent));
    });
}

TEST(Owner, WithOwnerRestoresTheCurrentOwnerAlsoOnAThrow) {
    run_fresh([] {
        Owner owner = create_owner();
        EXPECT_THROW(with_owner(owner, [&] {
                         EXPECT_EQ(current_owner(), owner);
                         throw std::runtime_error("stop");
                     }),
                     std::runtime_error);
        EXPECT_EQ(current_owner(), root_owner());
        EXPECT_EQ(with_owner(owner, [] { return 3; }), 3);
    });
}

TEST(Owner, DisposalUnsubscribesReadersInOtherOwnersWithoutRunningThem) {
    run_fresh([] {
        Owner owner = create_owner();
        Signal<int> value = with_owner(owner, [] { return Signal<int>(1); });
        int runs = 0;
        Effect reader = create_effect([&] {
            // try_with subscribes like get but would not panic on a later run, so the counter
            // tells whether disposal triggered one.
            value.try_with([](const int&) {});
            ++runs;
        });
        dispose_owner(owner);
        drain_effects();
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(inspect([&](ReactiveRuntime& runtime) { return runtime.nodes.at(reader.key()).sources.empty(); }));
    });
}

TEST(Owner, DisposalReleasesEveryValueClosureAndContext) {
    run_fresh([] {
        int live = 0;
        Owner owner = create_owner();
        with_owner(owner, [&] {
            Signal<testing::Counted> value{testing::Counted(live)};
            Memo<int> memo{[value, counted = testing::Counted(live)] { return value.get() == value.get() ? 1 : 0; }};
            create_effect([memo, counted = testing::Counted(live)] { memo.get(); });
            provide_context(current_owner(), std::make_shared<testing::Counted>(live));
            Owner child = create_owner();
            provide_context(child, std::make_shared<testing::Counted>(live));
            on_cleanup(child, [counted = testing::Counted(live)] {});
        });
        // One each for the signal value, the memo closure, the effect closure, the two context
        // values and the child's cleanup closure. Captured handles such as value and memo add
        // nothing.
        EXPECT_EQ(live, 6);
        dispose_owner(owner);
        EXPECT_EQ(live, 0);
    });
}

TEST(Context, NearestValueWinsAndLookupsStopAtDeadOwners) {
    run_fresh([] {
        Owner grandparent = create_owner();
        Owner parent = create_child_owner(grandparent);
        Owner child = create_child_owner(parent);
        provide_context(grandparent, std::make_shared<std::string>("grandparent"));
        provide_context(grandparent, std::make_shared<int>(7));
        ASSERT_NE(use_context<std::string>(child), nullptr);
        EXPECT_EQ(*use_context<std::string>(child), "grandparent");

        provide_context(parent, std::make_shared<std::string>("parent"));
        EXPECT_EQ(*use_context<std::string>(child), "parent");
        EXPECT_EQ(*use_context<int>(child), 7);
        EXPECT_EQ(*use_context<std::string>(grandparent), "grandparent");
        EXPECT_EQ(use_context<double>(child), nullptr);

        // Takes child down as well. Its lookups now end at once and do not reach the values that
        // the still living grandparent holds.
        dispose_owner(parent);
        EXPECT_EQ(use_context<std::string>(child), nullptr);
        EXPECT_EQ(use_context<int>(child), nullptr);
    });
}

TEST(Context, SecondValueOfATypeReplacesAndReleasesTheFirst) {
    run_fresh([] {
        int live = 0;
        Owner owner = create_owner();
        auto first = std::make_shared<testing::Counted>(live);
        std::weak_ptr<testing::Counted> first_watch = first;
        // Moved in so that the owner holds the only strong reference; otherwise the replacement
        // could not make the weak pointer expire.
        provide_context(owner, std::move(first));
        provide_context(owner, std::make_shared<testing::Counted>(live));
        EXPECT_TRUE(first_watch.expired());
        EXPECT_EQ(live, 1);

        Owner gone = create_owner();
        dispose_owner(gone);
        // A dead owner keeps nothing, so this instance is released at once and only the one under
        // owner remains.
        provide_context(gone, std::make_shared<testing::Counted>(live));
        EXPECT_EQ(live, 1);
        EXPECT_EQ(use_context<testing::Counted>(gone), nullptr);
        // Released here, while `live` still exists, not at the thread's teardown.
        dispose_owner(owner);
        EXPECT_EQ(live, 0);
    });
}

TEST(Context, ProvidedOnAChildOwnerIsSeenOnlyByWhatIsBuiltUnderIt) {
    run_fresh([] {
        Owner scope = create_owner();
        provide_context(scope, std::make_shared<int>(1));
        // The new owner has no value of its own and finds the 1 through its parent, scope. Outside
        // with_owner the current owner is the root, above scope, where the lookup finds nothing.
        std::shared_ptr<int> inside = with_owner(scope, [] { return use_context<int>(create_owner()); });
        EXPECT_NE(inside, nullptr);
        EXPECT_EQ(use_context<int>(current_owner()), nullptr);
    });
}

} // namespace
} // namespace kuv
