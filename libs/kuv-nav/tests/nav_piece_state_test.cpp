/*
 * Checks the bookkeeping behind nested navigation: the scope stack, the gate list, the serial
 * counter and the depth marks tied to owners. Both tests run on a fresh thread and count on
 * starting there with no scopes, gates or marks.
 */
#include <kuv/nav/nav_piece_state.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(NavPieceState, ScopesAndGatesNest) {
    kuv::testing::on_fresh_thread([] {
        nav_scopes::push(NavScope{});
        nav_scopes::push(NavScope{});
        nav_scopes::pop();
        EXPECT_EQ(nav_scopes::depth(), 1u);
        nav_scopes::pop();
        // One pop more than there were pushes: popping an empty stack is allowed and leaves the
        // depth at 0.
        nav_scopes::pop();
        EXPECT_EQ(nav_scopes::depth(), 0u);

        EXPECT_TRUE(nav_watchers::snapshot().empty());
        auto outer = std::make_shared<const std::function<bool()>>([] { return true; });
        auto inner = std::make_shared<const std::function<bool()>>([] { return false; });
        nav_watchers::register_gate(outer);
        nav_watchers::register_gate(inner);
        {
            const auto gates = nav_watchers::snapshot();
            // Gates compare by pointer, so this checks identity as well as registration order.
            EXPECT_EQ(gates, (std::vector<NavGate>{outer, inner}));
        }
        // Taking a snapshot leaves the gates registered.
        EXPECT_EQ(nav_watchers::snapshot().size(), 2u);
        EXPECT_EQ(next_nav_serial(), 1u);
        EXPECT_EQ(next_nav_serial(), 2u);
    });
}

// Each owner's mark counts at the depth it was made at until the owner goes.
TEST(NavPieceState, DepthMarksLastAsLongAsTheirOwners) {
    kuv::testing::on_fresh_thread([] {
        const Owner outer = create_owner();
        const Owner first = create_owner();
        const Owner second = create_owner();
        with_owner(outer, [] { nav::mark_depth(); });
        nav_scopes::push(NavScope{});
        with_owner(first, [] { nav::mark_depth(); });
        with_owner(second, [] { nav::mark_depth(); });
        nav_scopes::pop();
        // The scope is gone, yet both marks made at depth 1 still count, because a mark ends with
        // its owner and not with the scope.
        EXPECT_EQ(nav::depth_uses(0), 1u);
        EXPECT_EQ(nav::depth_uses(1), 2u);
        dispose_owner(first);
        EXPECT_EQ(nav::depth_uses(1), 1u);
        dispose_owner(second);
        dispose_owner(outer);
        EXPECT_EQ(nav::depth_uses(0), 0u);
        EXPECT_EQ(nav::depth_uses(1), 0u);
    });
}

} // namespace
} // namespace kuv
