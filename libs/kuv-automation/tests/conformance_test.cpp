/*
 * Tests the conformance registry and the state kept for a running test. The registry tests pass
 * their own entries to tests_of and test_index_of, because the shared table is empty here. The
 * state tests switch captures, notes and the reset callback in sequence, so the order of their
 * calls matters.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/automation/conformance.hpp>
#include <kuv/core/tree_ops.hpp>

#include <gtest/gtest.h>

namespace kuv::testing {
namespace {

// The name set here must be replaced by the one made from the entry. Of the two unsupported
// requirements, the first in order must be the one reported, with the partial one passed over.
void build_with_requirement(TestRecord& record) {
    record.display_name = "replaced";
    record.requirements = {{"first", [] { return SupportLevel::Partial; }},
                           {"second", [] { return SupportLevel::Unsupported; }},
                           {"third", [] { return SupportLevel::Unsupported; }}};
}

void build_nothing(TestRecord&) {}

TEST(ConformanceRegistry, ThisBuildHasNoTests) {
    EXPECT_TRUE(conformance::tests().empty());
    EXPECT_EQ(conformance::test_index(), std::nullopt);
}

TEST(ConformanceRegistry, DisplayNames) {
    // The underscore at the end becomes a dash too; in the next case only the outer spaces go and
    // the inner one stays.
    EXPECT_EQ(conformance::display_name("app::pages::sidebar_keeps_order_"), "sidebar-keeps-order-");
    EXPECT_EQ(conformance::display_name("  plain name "), "plain name");
    // Passed with zeta first, so alpha at index 0 shows that the records were sorted.
    const auto records = conformance::tests_of({{"b::zeta", build_with_requirement}, {"a::alpha", build_nothing}});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].display_name, "alpha");
    EXPECT_EQ(records[1].display_name, "zeta");
    EXPECT_EQ(conformance::unsupported_requirement(records[1]), "second");
    EXPECT_EQ(conformance::unsupported_requirement(records[0]), std::nullopt);
}

TEST(ConformanceRegistry, RepeatedLastSegmentsAreReported) {
    // The full names differ, but both shorten to "same-name", which is what counts.
    EXPECT_EQ(conformance::test_index_of({{"one::same_name", build_nothing}, {"two::same_name", build_nothing}}),
              "duplicate conformance test name same-name; rename one before running");
}

TEST(ConformanceRegistry, PanicMessages) {
    EXPECT_EQ(panic_message(std::make_exception_ptr(std::runtime_error("broken"))), "broken");
    EXPECT_EQ(panic_message(std::make_exception_ptr(std::string("text"))), "text");
    // An int is neither an exception nor text, so it reaches the catch-all.
    EXPECT_EQ(panic_message(std::make_exception_ptr(42)), "a panic with no message");
}

using ConformanceStateTest = CoreTest;

TEST_F(ConformanceStateTest, CapturedUrlsAreNotOpened) {
    tree::open_url("https://example.org/a");
    // No capture is on yet, so the URL goes through the tree to the fixture's record.
    EXPECT_EQ(record->opened_urls, std::vector<std::string>{"https://example.org/a"});
    conformance::set_capture(true);
    tree::open_url("https://example.org/b");
    EXPECT_EQ(conformance::opened_urls(), std::vector<std::string>{"https://example.org/b"});
    // Still one entry, so the captured URL never got as far as the tree.
    EXPECT_EQ(record->opened_urls.size(), 1u);
    conformance::set_capture(true);
    EXPECT_TRUE(conformance::opened_urls().empty()) << "turning the capture on again empties it";
    conformance::set_capture(false);
    // With the capture off the URL is refused, which leaves it to the caller to open.
    EXPECT_FALSE(conformance::capture_opened_url("https://example.org/c"));
    conformance::capture_announcement("ignored");
    EXPECT_TRUE(conformance::announcements().empty());
}

TEST_F(ConformanceStateTest, BeginAndEndRunTheReset) {
    int resets = 0;
    // False because no reset callback has been set yet.
    EXPECT_FALSE(conformance::begin_test(TestRecord{"first", {}, nullptr, {}}));
    // The callback refers to the local counter, so it has to be removed before this test returns;
    // the last line does that.
    conformance::set_reset_callback(std::make_shared<const std::function<void()>>([&] {
        ++resets;
        conformance::set_note("from reset");  // the reset may use the state
    }));
    // This note must be cleared before the reset runs, so that "from reset" is the one taken
    // below.
    conformance::set_note("stale");
    EXPECT_TRUE(conformance::begin_test(TestRecord{"second", {}, nullptr, {}}));
    EXPECT_EQ(conformance::current_test()->display_name, "second");
    EXPECT_EQ(conformance::take_note(), "from reset");
    EXPECT_EQ(conformance::take_note(), std::nullopt);
    conformance::end_test();
    EXPECT_EQ(conformance::current_test(), std::nullopt);
    // One reset from beginning the second test and one from ending it; the first test began
    // without a callback.
    EXPECT_EQ(resets, 2);
    conformance::set_reset_callback(nullptr);
}

TEST_F(ConformanceStateTest, ReportsGoToTheSink) {
    std::vector<std::pair<std::uint8_t, std::optional<std::string>>> sent;
    StatusSink sink = [&](std::uint8_t kind, std::optional<std::string> text) -> std::unique_ptr<Future> {
        // Notes what it was sent and returns no future, which is enough because the report
        // functions only pass the sink's result on.
        sent.emplace_back(kind, std::move(text));
        return nullptr;
    };
    conformance::report(sink, "step");
    conformance::report_bare(sink);
    EXPECT_EQ(sent, (std::vector<std::pair<std::uint8_t, std::optional<std::string>>>{{12, "step"}, {10, std::nullopt}}));
    // This record has no after hook, and the result must still be a future rather than null.
    const auto done = conformance::run_after_hook(TestRecord{}, sink);
    ASSERT_NE(done, nullptr);
}

} // namespace
} // namespace kuv::testing
