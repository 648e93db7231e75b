#include <kuv/nav/nav_piece_state.hpp>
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
        nav_scopes::pop();
        EXPECT_EQ(nav_scopes::depth(), 0u);

        EXPECT_TRUE(nav_watchers::snapshot().empty());
        auto outer = std::make_shared<const std::function<bool()>>([] { return true; });
        auto inner = std::make_shared<const std::function<bool()>>([] { return false; });
        nav_watchers::register_gate(outer);
        nav_watchers::register_gate(inner);
        {
            const auto gates = nav_watchers::snapshot();
            EXPECT_EQ(gates, (std::vector<NavGate>{outer, inner}));
        }
        EXPECT_EQ(nav_watchers::snapshot().size(), 2u);
        EXPECT_EQ(next_nav_serial(), 1u);
        EXPECT_EQ(next_nav_serial(), 2u);
    });
}

} // namespace
} // namespace kuv
