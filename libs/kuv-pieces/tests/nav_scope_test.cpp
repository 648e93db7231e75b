// Navigation scopes around a build: open only while the content mounts,
// closed again however the mount ends, and a scope without a node cutting
// nested pieces off from the navigation around it; and the build scope
// content builds in.
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/menu/toolbar.hpp>
#include <kuv/pieces/nav_scope.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kuv::testing {
namespace {

// Runs its work in place of mounting anything.
struct Probe final : AnyPiece {
    explicit Probe(std::function<void()> work) : work(std::move(work)) {}
    NodeId mount(NodeId parent) && override {
        work();
        return parent;
    }
    std::function<void()> work;
};

AnyPieceBox probe(std::function<void()> work) { return std::make_unique<Probe>(std::move(work)); }

class NavScopeTest : public CoreTest {};

TEST_F(NavScopeTest, NestedBuildsSeeTheInnermostScopeUnlessItCutsThemOff) {
    const NavScope outer{root, nullptr, nullptr, nullptr, nullptr};
    NavScope cut = outer;
    cut.node = NodeId::none();
    std::optional<NavScope> seen_inside, seen_in_cut;
    std::size_t depth_in_cut = 0;
    nav_scope::mount_pushed(outer, probe([&] {
                                seen_inside = nav_scope::innermost();
                                nav_scope::mount_pushed(cut, probe([&] {
                                                            seen_in_cut = nav_scope::innermost();
                                                            depth_in_cut = nav_scopes::depth();
                                                        }),
                                                        root);
                            }),
                            root);
    ASSERT_TRUE(seen_inside);
    EXPECT_EQ(seen_inside->node, root);
    EXPECT_FALSE(seen_in_cut) << "a scope without a node leaves nested pieces standing alone";
    EXPECT_EQ(depth_in_cut, 2u) << "yet it counts as open";
    EXPECT_FALSE(nav_scope::innermost());
    EXPECT_EQ(nav_scopes::depth(), 0u);
}

TEST_F(NavScopeTest, AFailedBuildClosesItsScopeAndGate) {
    const NavScope scope{root, nullptr, nullptr, nullptr, nullptr};
    const NavGate gate = std::make_shared<const std::function<bool()>>([] { return true; });
    const nav_scope::BuildScope build{root, 3, root, nullptr};
    EXPECT_THROW(nav_scope::mount_gated(gate, scope, probe([] { throw Panic("kuv: the build failed"); }), root, build),
                 Panic);
    EXPECT_EQ(nav_scopes::depth(), 0u);
    EXPECT_TRUE(nav_watchers::snapshot().empty());

    // The stacks are usable again.
    std::size_t depth = 0;
    nav_scope::mount_gated(gate, scope, probe([&] { depth = nav_scopes::depth() + nav_watchers::snapshot().size(); }), root,
                           build);
    EXPECT_EQ(depth, 2u);
}

// Content built in a navigation scope builds in its page's build scope too:
// what it mounts in the bar belongs to the page and follows the page's gate.
TEST_F(NavScopeTest, ContentBuildsInItsPagesBuildScopeAndToolbarGate) {
    const NavScope scope{root, nullptr, nullptr, nullptr, nullptr};
    const NodeId page = create_layout_child(root, std::make_shared<PassThroughDelegate>());
    const ToolbarGate gate = std::make_shared<const std::function<bool()>>([] { return false; });
    ToolbarKey key;
    NodeId window;
    std::shared_ptr<void> toolbar_scope;
    std::uint8_t flags = 0;
    std::size_t depth = 0;
    nav_scope::mount_in(scope, probe([&] {
                            key = scope::current_key();
                            window = scope::current_node();
                            toolbar_scope = scope::current_toolbar_scope();
                            flags = scope::current_flags();
                            depth = nav_scopes::depth();
                        }),
                        page, {page, 3, root, gate});
    EXPECT_EQ(key, (ToolbarKey{true, page}));
    EXPECT_EQ(window, root);
    EXPECT_EQ(toolbar_scope.get(), gate.get());
    EXPECT_EQ(flags, 3);
    EXPECT_EQ(depth, 1u);
    EXPECT_EQ(scope::current_key(), (ToolbarKey{false, root})) << "closed again after the build";
    EXPECT_FALSE(scope::current_toolbar_scope());

    EXPECT_THROW(nav_scope::mount_in(scope, probe([] { throw Panic("kuv: the build failed"); }), page, {page, 3, root, gate}),
                 Panic);
    EXPECT_FALSE(scope::current_toolbar_scope()) << "however the build ends";
    EXPECT_EQ(nav_scopes::depth(), 0u);
}

} // namespace
} // namespace kuv::testing
