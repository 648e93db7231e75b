// Steps run against a headless tree: elements mounted with identifiers and
// frames, and every event a step posts recorded with its target.
#pragma once

#include <kuv/script/engine.hpp>

#include <kuv/core/core_state.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/tree/testing/core_fixture.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv::script::testing {

class StepsTest : public kuv::testing::CoreTest {
protected:
    struct Posted {
        std::optional<NodeId> target;
        Event event;
        friend bool operator==(const Posted&, const Posted&) = default;
    };

    void SetUp() override {
        CoreTest::SetUp();
        set_action_observer(std::make_shared<const ActionObserver>(
            [this](std::optional<NodeId> target, const Event& event) { posted.push_back({target, event}); }));
    }
    void TearDown() override {
        set_action_observer(nullptr);
        CoreTest::TearDown();
    }

    // Replaces the installed tree by a headless tree of the test's own kind,
    // for steps that need what the plain one does not keep.
    template <class Custom>
    Custom& install_own_tree() {
        auto tree = std::make_unique<Custom>(record);
        Custom& own = *tree;
        headless = tree.get();
        install_tree(std::move(tree));
        root = with_tree([](Tree& tree) { return static_cast<kuv::testing::HeadlessTree&>(tree).add_root_window(); });
        return own;
    }

    NodeId mount(std::string_view element_id, Rect frame = {0, 0, 200, 40}, std::string_view kind = "kuv.container") {
        const auto node = tree::create_node(kind, {});
        with_tree([&](Tree& tree) {
            tree.append_child(root, node);
            tree.set_element_id(node, std::string(element_id));
        });
        headless->set_frame(node, frame);
        return node;
    }

    // An element whose declared accessibility record says it is on: what
    // its widget shows must decide, not the record.
    NodeId mount_declared_on(std::string_view element_id) {
        const auto node = mount(element_id);
        Accessibility declared;
        declared.flag = true;
        tree::set_accessibility(node, declared);
        return node;
    }

    // One attempt of the step written as JSON, with a fresh request number.
    Response run(std::string_view json) { return run_step(*Step::from_value(Json::parse(json)), ++request); }

    // The events posted to the node, in order.
    std::vector<Event> posted_to(NodeId node) const {
        std::vector<Event> events;
        for (const auto& entry : posted)
            if (entry.target == node) events.push_back(entry.event);
        return events;
    }

    // Runs the step with nothing posted before and answers what it posted
    // to the node; a step that fails fails the test.
    std::vector<Event> events_of(std::string_view step, NodeId node) {
        posted.clear();
        const Response answer = run(step);
        EXPECT_TRUE(answer.ok) << answer.error_text.value_or("");
        return posted_to(node);
    }

    std::vector<Posted> posted;
    std::uint32_t request = 0;
};

// Expects a failure with exactly this message and retryable flag.
inline void expect_failure(const Response& answer, std::string_view message, bool retryable) {
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error_text.value_or("<none>"), message);
    EXPECT_EQ(answer.retryable, retryable);
}

}  // namespace kuv::script::testing
