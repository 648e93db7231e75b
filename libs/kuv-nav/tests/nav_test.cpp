/*
 * Checks the route functions of `nav` against fake hosts that write their calls into one shared
 * journal, so a test sees who was asked, in which order and with which segment. The fixture owns
 * the fakes and collects what the route observer is told. A typical test adds hosts, sets their
 * flags, installs them, applies a route or goes back, and compares the journal and the published
 * routes. Later tests watch system back through the recorded tree operations, and the launch link
 * and the store of saved states through environment variables and a temporary directory.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/base/log.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/part-preferences/file_store.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kuv {
namespace {

// A stack-like host that accepts the segments it knows and logs every call
// into a shared journal as "<name>.<call>(<segment>)".
struct FakeHost {
    std::string name;
    std::set<std::string> known;
    std::vector<std::string>* journal = nullptr;
    // Copied into the NavHost by `host()`, so it must be set before installing. Priority, enabled
    // state and known segments are read at each call and may change afterwards.
    std::uint64_t depth = 0;
    std::uint64_t priority = 0;
    bool enabled = true;
    bool back_possible = false;
    std::vector<std::string> shown;
    // Runs inside `navigate`, after `shown` is updated and before the call returns, so a test can
    // register an inner host in the middle of a navigation. A reset does not run it.
    std::function<void(const std::string&)> on_navigate;

    // The callbacks capture `this`, so the fake must keep its address for as long as the returned
    // host is registered.
    NavHost host() {
        NavHost host;
        host.navigate = [this](const std::string& segment) {
            journal->push_back(name + ".navigate(" + segment + ")");
            // An empty segment is a reset: it empties the stack and succeeds whatever `known`
            // holds.
            if (segment.empty()) {
                shown.clear();
                return true;
            }
            if (!known.contains(segment)) return false;
            // `navigate` replaces the whole stack, while `push` adds to it. A refused segment
            // leaves `shown` as it was.
            shown = {segment};
            if (on_navigate) on_navigate(segment);
            return true;
        };
        host.push = [this](const std::string& segment) {
            journal->push_back(name + ".push(" + segment + ")");
            if (!known.contains(segment)) return false;
            shown.push_back(segment);
            return true;
        };
        host.back = [this] {
            journal->push_back(name + ".back()");
            if (!back_possible) return false;
            if (!shown.empty()) shown.pop_back();
            return true;
        };
        host.current_segment = [this] { return shown.empty() ? std::string() : shown.back(); };
        host.path = [this] { return shown; };
        host.priority = [this] { return priority; };
        host.is_enabled = [this] { return enabled; };
        host.depth = depth;
        return host;
    }
};

class NavTest : public testing::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Each report becomes one string, "route" or "route|label", so a test can compare route
        // and label together.
        nav::set_route_observer(std::make_shared<const RouteObserver>(
            [this](const std::string& route, const std::optional<std::string>& label) {
                published.push_back(route + (label ? "|" + *label : ""));
            }));
    }
    void TearDown() override {
        // The observer captures the fixture, so it must be gone before the fixture is destroyed.
        nav::set_route_observer(nullptr);
        CoreTest::TearDown();
    }

    FakeHost& add(std::string name, std::set<std::string> known, std::uint64_t depth = 0) {
        // Held by pointer so that growing the vector moves no fake: tests keep references to them,
        // and installed callbacks keep `this`.
        auto& host = *hosts.emplace_back(std::make_unique<FakeHost>());
        host.name = std::move(name);
        host.known = std::move(known);
        host.journal = &journal;
        host.depth = depth;
        return host;
    }
    std::uint64_t install(FakeHost& host) { return nav::register_host(host.host()); }

    std::vector<std::unique_ptr<FakeHost>> hosts;
    std::vector<std::string> journal;
    std::vector<std::string> published;
};

using Journal = std::vector<std::string>;

TEST_F(NavTest, NothingRegisteredMatchesNothing) {
    log::Capture capture;
    EXPECT_FALSE(nav::apply_route("a"));
    EXPECT_FALSE(nav::current_route());
    nav::navigate("a/b");
    EXPECT_EQ(capture.messages("kuv_core::nav"), (std::vector<std::string>{"requested route a/b did not match"}));
    EXPECT_TRUE(published.empty());
}

// With equal priority and depth the order of registration decides: the latest host is asked first
// for a single segment, the earliest for the head of a nested route.
TEST_F(NavTest, LaterHostTakesSingleSegmentAndFirstTakesNestedRoute) {
    auto& first = add("first", {"a"});
    auto& second = add("second", {"a"});
    install(first);
    install(second);

    EXPECT_TRUE(nav::apply_route("a"));
    EXPECT_EQ(journal, (Journal{"second.navigate(a)"}));

    journal.clear();
    // In a nested route, a host that already shows the head segment is kept without a `navigate`
    // call, so a leftover "a" here would disturb the order being checked.
    second.shown.clear();
    EXPECT_TRUE(nav::apply_route("a/b"));
    EXPECT_EQ(journal.front(), "first.navigate(a)");
}

// Priority counts before depth, and depth before registration: "high" (priority 5, depth 0)
// precedes "deep" (depth 2), which precedes "low" although "low" was installed later. A disabled
// host is passed over even with the highest values.
TEST_F(NavTest, PriorityAndDepthDecideTheAskingOrder) {
    auto& low = add("low", {"a"});
    auto& deep = add("deep", {"a"}, 2);
    auto& high = add("high", {"a"});
    high.priority = 5;
    auto& disabled = add("disabled", {"a"}, 9);
    disabled.priority = 9;
    disabled.enabled = false;
    for (auto* host : {&high, &deep, &low, &disabled}) install(*host);

    EXPECT_TRUE(nav::apply_route("a"));
    EXPECT_EQ(journal, (Journal{"high.navigate(a)"}));
    // From here "high" refuses "a", so the journal also shows who is asked second.
    high.known.clear();
    journal.clear();
    EXPECT_TRUE(nav::apply_route("a"));
    EXPECT_EQ(journal, (Journal{"high.navigate(a)", "deep.navigate(a)"}));
}

// The sidebar already shows "a" and gets no call. The hosts inside it are reset, deepest first,
// and then "b" and "c" are pushed onto the stack, whose "old" is gone. The route is published
// once, when it is complete, not after each push.
TEST_F(NavTest, ShownSegmentResetsInnerHostsAndPushesTheRest) {
    auto& sidebar = add("sidebar", {"a"});
    auto& stack = add("stack", {"b", "c"}, 1);
    auto& inner = add("inner", {"x"}, 2);
    sidebar.shown = {"a"};
    stack.shown = {"old"};
    install(sidebar);
    install(stack);
    install(inner);

    EXPECT_TRUE(nav::apply_route("a/b/c"));
    EXPECT_EQ(journal, (Journal{"inner.navigate()", "stack.navigate()", "stack.push(b)", "stack.push(c)"}));
    EXPECT_EQ(nav::current_route(), "a/b/c");
    EXPECT_EQ(published, (Journal{"a/b/c"}));
}

TEST_F(NavTest, HostRegisteredDuringNavigateTakesThePendingSegments) {
    auto& outer = add("outer", {"a"});
    auto& page = add("page", {"b"}, 1);
    // Registers the inner host while "a" is still being applied. It gets the reset first and then
    // the waiting "b", before `apply_route` returns.
    outer.on_navigate = [&](const std::string&) { install(page); };
    install(outer);

    EXPECT_TRUE(nav::apply_route("a/b"));
    EXPECT_EQ(journal, (Journal{"outer.navigate(a)", "page.navigate()", "page.push(b)"}));
}

// The result is true once the head segment is taken, even if the rest finds no host. After "b" is
// refused, "c" is not offered; both wait, in order, for the next host that registers.
TEST_F(NavTest, RefusedSegmentsWaitForALaterHost) {
    auto& outer = add("outer", {"a"});
    auto& refusing = add("refusing", {}, 1);
    install(outer);
    install(refusing);

    EXPECT_TRUE(nav::apply_route("a/b/c"));
    EXPECT_EQ(journal, (Journal{"outer.navigate(a)", "refusing.navigate()", "refusing.push(b)"}));

    journal.clear();
    auto& later = add("later", {"b", "c"}, 2);
    install(later);
    EXPECT_EQ(journal, (Journal{"later.navigate()", "later.push(b)", "later.push(c)"}));

    // A second application discards what the first left pending.
    EXPECT_TRUE(nav::apply_route("a/z"));
    journal.clear();
    install(add("latest", {"z"}, 3));
    EXPECT_EQ(journal, (Journal{"latest.navigate()", "latest.push(z)"}));
    EXPECT_TRUE(nav::apply_route("a"));
    journal.clear();
    // With nothing pending, registering a host makes no call on it, not even the reset.
    install(add("quiet", {"z"}, 4));
    EXPECT_TRUE(journal.empty());
}

// Back handlers are asked only after the hosts refused the first segment. The one that takes "b"
// also gets the remaining "c" as a push, and a disabled handler is skipped.
TEST_F(NavTest, BackHandlersTakeRoutesNoHostTakes) {
    auto& host = add("host", {"a"});
    auto& handler = add("handler", {"b", "c"});
    auto& disabled = add("disabled", {"b"});
    disabled.enabled = false;
    install(host);
    nav::register_back_handler(disabled.host());
    nav::register_back_handler(handler.host());

    EXPECT_TRUE(nav::apply_route("b/c"));
    EXPECT_EQ(journal, (Journal{"host.navigate(b)", "handler.navigate(b)", "handler.push(c)"}));
    // Back handlers never contribute to the current route.
    EXPECT_EQ(nav::current_route(), "");
}

TEST_F(NavTest, NavigateSkipsTheCurrentRouteAndPublishesChanges) {
    auto& host = add("host", {"a", "b"});
    install(host);
    nav::navigate("a");
    journal.clear();
    nav::navigate("a");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(published, (Journal{"a"}));

    // Reports the given route and label although no host shows "b". The repeated call changes
    // neither and is dropped.
    nav::publish_route("b", "Bee");
    nav::publish_route("b", "Bee");
    EXPECT_EQ(published, (Journal{"a", "b|Bee"}));
}

TEST_F(NavTest, ReleasingTheLastHostPublishesTheEmptyRoute) {
    auto& host = add("host", {"a"});
    const auto id = install(host);
    nav::apply_route("a");
    nav::release_host(id);
    // Releasing the same id again does no harm, and the empty route still appears only once below.
    nav::release_host(id);
    nav::publish_current_route();
    EXPECT_EQ(published, (Journal{"a", ""}));
    EXPECT_FALSE(nav::current_route());
}

TEST_F(NavTest, ANewObserverSeesOnlyLaterChanges) {
    auto& host = add("host", {"a", "b"});
    install(host);
    // Set directly on the fake, so nothing has published "a" when the new observer arrives. The
    // route at that moment counts as known already, which is why publishing it again reports
    // nothing.
    host.shown = {"a"};
    std::vector<std::string> seen;
    nav::set_route_observer(std::make_shared<const RouteObserver>(
        [&](const std::string& route, const std::optional<std::string>&) { seen.push_back(route); }));
    nav::publish_current_route();
    EXPECT_TRUE(seen.empty());
    nav::apply_route("b");
    EXPECT_EQ(seen, (Journal{"b"}));
}

// Enabled hosts come first, and the first success ends the search. Back handlers follow once the
// hosts have refused, and the result is false when nobody could go back.
TEST_F(NavTest, BackAsksHostsThenBackHandlers) {
    auto& older = add("older", {});
    older.back_possible = true;
    auto& newer = add("newer", {});
    newer.back_possible = true;
    newer.enabled = false;
    auto& handler = add("handler", {});
    handler.back_possible = true;
    install(older);
    install(newer);
    nav::register_back_handler(handler.host());

    EXPECT_TRUE(nav::back());
    EXPECT_EQ(journal, (Journal{"older.back()"}));

    older.back_possible = false;
    journal.clear();
    EXPECT_TRUE(nav::back());
    EXPECT_EQ(journal, (Journal{"older.back()", "handler.back()"}));

    handler.enabled = false;
    journal.clear();
    EXPECT_FALSE(nav::back());
    EXPECT_EQ(journal, (Journal{"older.back()"}));
}

TEST_F(NavTest, SystemBackTellsTheTreeOnceAndLogsAtDebug) {
    auto calls = [&] {
        return std::count(record->operations.begin(), record->operations.end(), "refresh_native");
    };
    // Without an earlier system back there is nothing to pass on, so the tree gets no call.
    nav::refresh_native();
    EXPECT_EQ(calls(), 0);
    {
        log::Capture capture;
        // A dismiss request without a target takes the same path as `system_back` when no handler
        // is enabled.
        post_event(std::nullopt, Event(ev::DismissRequested{}));
        EXPECT_EQ(calls(), 1);
        EXPECT_TRUE(capture.messages("kuv_core::nav").empty());
    }
    const auto threshold = log::threshold();
    log::set_threshold(log::Level::Debug);
    log::Capture debug;
    nav::system_back();
    // Restored before the checks, so that a failure cannot leave later tests at debug level.
    log::set_threshold(threshold);
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(debug.messages("kuv_core::nav"),
              (std::vector<std::string>{"kuv: system back with no enabled handler; releasing it"}));
}

TEST_F(NavTest, SystemBackWithoutTreeWaitsForTheNextTree) {
    install_tree(nullptr);
    nav::system_back();
    auto tree = std::make_unique<kuv::testing::HeadlessTree>(record);
    install_tree(std::move(tree));
    // Drops whatever installing the tree recorded, so the check sees only what `refresh_native`
    // adds: nothing may be left over by then.
    record->operations.clear();
    nav::refresh_native();
    EXPECT_TRUE(record->operations.empty());
}

TEST_F(NavTest, EachPumpPassPublishesTheRouteBeforeAndAfterItsEvents) {
    auto& host = add("host", {"a", "b"});
    install(host);
    with_tree([&](Tree& tree) {
        // The handler changes the fake without calling `nav`, so only the publish at the end of
        // the pass can report "b".
        tree.set_event_handler(root, std::make_shared<const EventHandler>([&](const Event&) { host.shown = {"b"}; }));
    });
    host.shown = {"a"};  // changed outside any pass: published when the next one starts
    post_event(root, ev::Clicked{});
    EXPECT_EQ(published, (Journal{"a", "b"}));
}

// Inside `with_tree` the callback, the refresh and the event all have to wait. The pass that
// handles the event must tell the tree before the waiting callbacks run, and the refresh deferred
// by `system_back` must then find nothing left to tell.
TEST_F(NavTest, ThePassThatEmptiesTheQueueTellsTheTreeBeforeDeferredCallbacksRun) {
    // An action's handling makes no tree call, whose own epilogue would run
    // the deferred callbacks inside the pass.
    const auto action = menu::register_handler([] {});
    record->operations.clear();
    with_tree([&](Tree&) {
        run_or_defer([&] { record->operations.push_back("deferred earlier"); });
        nav::system_back();  // the tree is busy: its own refresh waits behind the callback above
        post_event(std::nullopt, ev::Action{action});
    });
    menu::remove_handler(action);
    const auto& operations = record->operations;
    const auto told = std::find(operations.begin(), operations.end(), "refresh_native");
    const auto deferred = std::find(operations.begin(), operations.end(), "deferred earlier");
    // Both entries must exist, since comparing positions with the end iterator would prove
    // nothing.
    ASSERT_NE(told, operations.end());
    ASSERT_NE(deferred, operations.end());
    EXPECT_LT(told, deferred);
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "refresh_native"), 1);
}

class NavStoreTest : public NavTest {
protected:
    // The installed store and the pending link outlive a fixture, so both are emptied here to keep
    // tests independent.
    void TearDown() override {
        NavStateStore::install(nullptr);
        (void)pending_link::take();
        NavTest::TearDown();
    }
};

// Reading the launch link leaves it in place, so two reads give "c" twice. The environment value
// hides a pending link without consuming it, and only `take_launch_url` removes it.
TEST_F(NavStoreTest, LaunchDeepLinkPrefersTheEnvironment) {
    (void)pending_link::take();
    {
        kuv::testing::ScopedEnv env{{"KUV_DEEPLINK", std::nullopt}};
        EXPECT_FALSE(launch_deep_link());
        EXPECT_FALSE(has_launch_deep_link());
        pending_link::set("c");
        EXPECT_EQ(launch_deep_link(), "c");
        EXPECT_EQ(launch_deep_link(), "c");
    }
    {
        kuv::testing::ScopedEnv env{{"KUV_DEEPLINK", "a/b"}};
        EXPECT_EQ(launch_deep_link(), "a/b");
        EXPECT_EQ(pending_link::peek(), "c");
    }
    {
        kuv::testing::ScopedEnv env{{"KUV_DEEPLINK", ""}};
        EXPECT_EQ(launch_deep_link(), "c");
        EXPECT_EQ(nav::take_launch_url(), "c");
        EXPECT_FALSE(launch_deep_link());
    }
}

// Without a store, loading yields nothing and saving is ignored.
TEST_F(NavStoreTest, StoreSlotLoadsAndSavesThroughTheInstalledStore) {
    EXPECT_FALSE(NavStateStore::is_installed());
    EXPECT_FALSE(NavStateStore::load_state("x"));
    NavStateStore::save_state("x", "a/b");

    kuv::testing::TempDir dir;
    // Points the file store at the temporary directory. Declared after `dir`, so the variables are
    // restored before the directory goes.
    kuv::testing::ScopedEnv env{{"KUV_PREFS_DIR", dir.path().string()}, {"KUV_APP_ID", "nav.test"}};
    NavStateStore::install(std::make_shared<PreferencesNavStore>());
    EXPECT_TRUE(NavStateStore::is_installed());
    EXPECT_FALSE(NavStateStore::load_state("sidebar"));
    NavStateStore::save_state("sidebar", "a b/c=d");
    EXPECT_EQ(NavStateStore::load_state("sidebar"), "a b/c=d");
    // Reads past the store to pin the key, "kuv.nav." plus the name, under which saved states are
    // found again.
    EXPECT_EQ(preferences::FileStore::get("kuv.nav.sidebar"), "a b/c=d");
}

TEST_F(NavStoreTest, OpenArgumentsWithSchemesBecomeIncomingUrls) {
    // Drained before the link is taken, because draining can itself leave an unclaimed URL as the
    // pending link.
    urls::drain_urls();
    (void)pending_link::take();
    const auto paths = split_open_arguments(
        {"", "notes.txt", "file:///tmp/x", "c:/dir", "ostrel://a/b", "/abs:path", "x y:z", "ab:"});
    EXPECT_EQ(paths, (std::vector<std::string>{"notes.txt", "file:///tmp/x", "c:/dir", "/abs:path", "x y:z"}));
    // Unclaimed URLs become the launch URL without their scheme; the last one stays.
    urls::drain_urls();
    EXPECT_EQ(pending_link::take(), "ab:");
}

} // namespace
} // namespace kuv
