/*
 * Mounts a host that shows the label "planner" and checks which labels its subtree shows as a test
 * record's page is begun and ended. Effects are drained after each begin and end, before the tree
 * is read. A page that throws is covered too: its message is collected as a note.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/automation/conformance.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/test_host.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include <stdexcept>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class TestHostTest : public CoreTest {
protected:
    // The shown test is per thread: a test left showing would show in the next one.
    void TearDown() override {
        conformance::end_test();
        conformance::set_reset_callback(nullptr);
        CoreTest::TearDown();
    }
    // The texts of the labels below the node, depth first.
    std::vector<std::string> shown(NodeId node) {
        std::vector<std::string> texts;
        // Only nodes with label props add a text. A node's own text comes before those of its
        // children, so the result keeps tree order.
        if (headless->node(node)->props.get<LabelProps>()) texts.push_back(headless->node_text(node).value());
        for (const NodeId child : headless->node(node)->children)
            for (std::string& text : shown(child)) texts.push_back(std::move(text));
        return texts;
    }
    NodeId mount_host() {
        return with_owner(owner, [&] { return std::move(*test_host([] { return erase(label("planner")); })).mount(root); });
    }
};

TEST_F(TestHostTest, ShowsTheApplicationThenTheShownTestsPageThenTheApplicationAgain) {
    const NodeId host = mount_host();
    EXPECT_THAT(shown(host), ElementsAre("planner"));

    TestRecord test;
    test.page = [] { return erase(label("test page")); };
    EXPECT_TRUE(conformance::begin_test(test)) << "the host is the test host";
    drain_effects();
    EXPECT_THAT(shown(host), ElementsAre("test page"));

    conformance::end_test();
    drain_effects();
    EXPECT_THAT(shown(host), ElementsAre("planner"));
}

TEST_F(TestHostTest, APageThatCannotBeBuiltLeavesItsMessageForTheRun) {
    const NodeId host = mount_host();
    TestRecord test;
    // The return type is spelled out because a lambda that only throws would otherwise deduce
    // void.
    test.page = []() -> AnyPieceBox { throw std::runtime_error("no data for the chart"); };
    conformance::begin_test(test);
    drain_effects();
    EXPECT_EQ(conformance::take_note(), "no data for the chart");
    // Not even the application's "planner" label is there after the failed build.
    EXPECT_TRUE(shown(host).empty());
}

} // namespace
} // namespace kuv::testing
