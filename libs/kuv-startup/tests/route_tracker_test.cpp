// The toolkit is told the route the application shows at launch, then once
// for each change a drain turn ends with.
#include "../src/route_tracker.hpp"

#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/nav/nav.hpp>
#include <kuv/reactive/effect.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::with_fresh_core;

// One host showing one page, switched by the test as a user would switch it.
void register_host(const std::string& shown) {
    NavHost host;
    host.navigate = [](const std::string&) { return false; };
    host.push = [](const std::string&) { return false; };
    host.back = [] { return false; };
    host.current_segment = [&shown] { return shown; };
    host.path = [&shown] { return std::vector{shown}; };
    host.priority = [] { return std::uint64_t{0}; };
    host.is_enabled = [] { return true; };
    nav::register_host(std::move(host));
}

TEST(RouteTracker, TheToolkitHearsTheRouteAtLaunchAndEachChangeOnce) {
    with_fresh_core([](FreshCore& core) {
        std::string shown = "today";
        register_host(shown);
        startup::track_current_route();
        EXPECT_EQ(core.record->noted_routes, std::vector<std::string>{"today"});
        drain_effects();
        EXPECT_EQ(core.record->noted_routes, std::vector<std::string>{"today"}) << "told again without a change";
        shown = "inbox";
        drain_effects();
        drain_effects();
        EXPECT_EQ(core.record->noted_routes, (std::vector<std::string>{"today", "inbox"}));
    });
}

TEST(RouteTracker, WithoutNavigationHostsTheRouteIsEmpty) {
    with_fresh_core([](FreshCore& core) {
        startup::track_current_route();
        EXPECT_EQ(core.record->noted_routes, std::vector<std::string>{""});
    });
}

} // namespace
} // namespace kuv
