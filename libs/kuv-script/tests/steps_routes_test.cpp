// Route, link and announcement steps against registered navigation hosts.
#include "steps_fixture.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/automation/conformance.hpp>
#include <kuv/nav/incoming.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/tree/testing/fresh_core.hpp>

#include <functional>
#include <memory>

#include <set>

namespace kuv::script::testing {
namespace {

// Steps that move between pages run here against a navigation host made of lambdas over one
// string, shown, which is empty at the root. A navigate or deep_link step writes it through the
// host, nav_back clears it, and assert_route reads it back. Size class, captured URLs and
// announcements are set through free functions outside the fixture. The URL queue test at the end
// does without the fixture and runs in a fresh core.
class RouteSteps : public StepsTest {
protected:
    void TearDown() override {
        // Capturing is switched through a free function and not held by the fixture, so a test
        // that turned it on must not leave it on for the next one.
        conformance::set_capture(false);
        StepsTest::TearDown();
    }

    // A host that shows one known page at a time and pops back to its root.
    void register_host(std::set<std::string> known) {
        // The lambdas keep a pointer to the fixture, so the host may be called only while the test
        // object lives. The set of known pages is copied into navigate.
        NavHost host;
        host.navigate = [this, known](const std::string& segment) {
            // An empty segment is accepted and leads back to the root. An unknown one is refused
            // before shown is touched, so the current page stays.
            if (!segment.empty() && !known.contains(segment)) return false;
            shown = segment;
            return true;
        };
        // Back reports success only if a page was showing: from "today" it clears the string and
        // returns true, and a second call returns false.
        host.back = [this] { return !std::exchange(shown, "").empty(); };
        host.current_segment = [this] { return shown; };
        host.push = [](const std::string&) { return false; };
        host.path = [this] { return shown.empty() ? std::vector<std::string>{} : std::vector{shown}; };
        host.priority = [] { return std::uint64_t(0); };
        host.is_enabled = [] { return true; };
        nav::register_host(std::move(host));
    }

    std::string shown;
};

TEST_F(RouteSteps, NavigateWaitsForAHostThatTakesTheRoute) {
    // With no host registered both steps fail as retryable, which lets a script wait for a host
    // that appears later.
    expect_failure(run(R"({"op":"navigate","route":"today"})"), "no route \"today\"", true);
    expect_failure(run(R"({"op":"assert_route","route":"today"})"), "expected route \"today\", current None", true);

    register_host({"today", "inbox"});
    const Response answer = run(R"({"op":"navigate","route":"today"})");
    ASSERT_TRUE(answer.ok) << answer.error_text.value_or("");
    EXPECT_TRUE(answer.id_evidence.empty());
    EXPECT_EQ(shown, "today");
    EXPECT_TRUE(run(R"({"op":"assert_route","route":"today"})").ok);
    // Routes are compared as written: a trailing slash makes "today/" a different route from
    // "today".
    expect_failure(run(R"({"op":"assert_route","route":"today/"})"),
                   "expected route \"today/\", current Some(\"today\")", true);
}

TEST_F(RouteSteps, DeepLinksApplyTheRouteAfterTheScheme) {
    register_host({"today", "inbox"});
    // The scheme itself is not checked. Two different schemes work alike, and a URL without "://"
    // is taken as the route as a whole.
    for (std::string_view step : {R"({"op":"deep_link","url":"ostrel://today"})",
                                  R"({"op":"deep_link","url":"any-scheme://inbox"})",
                                  R"({"op":"deep_link","url":"today"})"}) {
        SCOPED_TRACE(std::string(step));
        // Cleared for each step, as the page left by the previous one would otherwise satisfy the
        // check below.
        shown.clear();
        ASSERT_TRUE(run(step).ok);
        EXPECT_FALSE(shown.empty());
    }
    expect_failure(run(R"({"op":"deep_link","url":"ostrel://nowhere"})"), "no route for \"ostrel://nowhere\"", true);
}

TEST_F(RouteSteps, BackPopsOrIsHarmlessOnAWideWindow) {
    register_host({"today"});
    ASSERT_TRUE(run(R"({"op":"navigate","route":"today"})").ok);
    ASSERT_TRUE(run(R"({"op":"nav_back"})").ok);
    EXPECT_EQ(shown, "");

    // Nothing is left to pop from here on, so only the width decides: a compact window makes that
    // a retryable failure, a medium one lets the step pass. The native variant gives the same two
    // results on the fixture's own tree.
    ambient::set_size_class_override({WidthClass::Compact, HeightClass::Medium});
    expect_failure(run(R"({"op":"nav_back"})"), "nothing to pop", true);
    expect_failure(run(R"({"op":"nav_back","native":true})"), "nothing to pop", true);
    ambient::set_size_class_override({WidthClass::Medium, HeightClass::Medium});
    EXPECT_TRUE(run(R"({"op":"nav_back"})").ok);
    EXPECT_TRUE(run(R"({"op":"nav_back","native":true})").ok);
}

// A toolkit that keeps a back stack of its own, as a phone's does.
class BackGoingTree final : public kuv::testing::HeadlessTree {
public:
    using HeadlessTree::HeadlessTree;
    bool native_back() override {
        ++native_backs;
        return true;
    }
    int native_backs = 0;
};

TEST_F(RouteSteps, ANativeBackIsTheToolkitsOwnStepAndPassesWhenTheToolkitWentBack) {
    BackGoingTree& tree = install_own_tree<BackGoingTree>();
    register_host({"today"});
    ASSERT_TRUE(run(R"({"op":"navigate","route":"today"})").ok);
    // A compact width rules out the pass that a wide window gives for free, so success has to come
    // from a real step back. The counter and the unchanged page show that it was the toolkit's.
    ambient::set_size_class_override({WidthClass::Compact, HeightClass::Medium});
    EXPECT_TRUE(run(R"({"op":"nav_back","native":true})").ok);
    EXPECT_EQ(tree.native_backs, 1);
    EXPECT_EQ(shown, "today") << "the framework's own hosts stay where they were";
}

TEST_F(RouteSteps, OpenedUrlsAndAnnouncementsAreFoundOnlyWhileCaptured) {
    expect_failure(run(R"({"op":"assert_opened_url","url":"https://example.org/"})"),
                   "\"https://example.org/\" was not opened (opened: [])", true);
    expect_failure(run(R"({"op":"assert_announced","text":"Saved"})"), "\"Saved\" was not announced (announced: [])",
                   true);

    // Capturing has to be on before the entries are recorded; the failures above show both lists
    // empty.
    conformance::set_capture(true);
    conformance::capture_opened_url("https://example.org/a");
    conformance::capture_opened_url("https://example.org/b");
    // The escapes are the UTF-8 bytes of the isolate marks U+2068 and U+2069, which the assertion
    // ignores. A hex escape runs on over hex digits, so a word starting with a letter from A to F
    // would need the literal split after the escape.
    conformance::capture_announcement("Saved \xE2\x81\xA8Groceries\xE2\x81\xA9");
    EXPECT_TRUE(run(R"({"op":"assert_opened_url","url":"https://example.org/b"})").ok);
    // The whole URL has to match, so a shared prefix is not enough. The message lists what was
    // opened, in order.
    expect_failure(run(R"({"op":"assert_opened_url","url":"https://example.org/"})"),
                   R"("https://example.org/" was not opened (opened: ["https://example.org/a", "https://example.org/b"]))",
                   true);
    EXPECT_TRUE(run(R"({"op":"assert_announced","text":"Saved Groceries"})").ok);
}

// The URL reaches the application's URL handlers when the queue is next
// drained, not within the step; an empty one is nobody's.
TEST(UrlSteps, OpenUrlOnlyQueuesTheUrl) {
    kuv::testing::with_fresh_core([](kuv::testing::FreshCore&) {
        std::vector<std::string> received;
        // The handler writes to a local vector by reference, so it must not run after this block.
        // Returning true tells the queue that the URL was taken.
        urls::add_handler(std::make_shared<const std::function<bool(std::string_view)>>([&](std::string_view url) {
            received.emplace_back(url);
            return true;
        }));
        const auto open = [](std::string_view json) {
            EXPECT_TRUE(run_step(*Step::from_value(Json::parse(json)), 1).ok) << json;
        };
        open(R"({"op":"open_url","url":"ostrel://today"})");
        EXPECT_TRUE(received.empty());
        urls::drain_urls();
        EXPECT_EQ(received, std::vector<std::string>{"ostrel://today"});
        // The step itself still succeeds for an empty URL; the unchanged count after draining
        // shows that the handler was not called for it.
        open(R"({"op":"open_url","url":""})");
        urls::drain_urls();
        EXPECT_EQ(received.size(), 1u);
    });
}

}  // namespace
}  // namespace kuv::script::testing
