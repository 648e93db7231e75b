#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/automation/accessibility_snapshot.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

TEST(AccessibilitySnapshot, AnswersALabelledRecordWithoutWaitingForTheTree) {
    kuv::testing::on_fresh_thread([] { EXPECT_EQ(tree::accessibility_snapshot(NodeId{1, 1}), std::nullopt); });
    kuv::testing::with_fresh_core([](kuv::testing::FreshCore& core) {
        const auto labelled = create_child(core.window, "kuv.button", {});
        const auto blank = create_child(core.window, "kuv.button", {});
        const auto unlabelled = create_child(core.window, "kuv.button", {});
        tree::set_accessibility(labelled, {"Save", "Saves the note", std::nullopt, std::nullopt});
        tree::set_accessibility(blank, {"", "hint", std::nullopt, std::nullopt});
        tree::set_accessibility(unlabelled, {std::nullopt, "hint", std::nullopt, std::nullopt});

        const auto record = tree::accessibility_snapshot(labelled);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->label, "Save");
        EXPECT_EQ(record->hint, "Saves the note");
        EXPECT_EQ(accessibility_snapshot_pumped(labelled), record);
        EXPECT_EQ(tree::accessibility_snapshot(blank), std::nullopt);
        EXPECT_EQ(tree::accessibility_snapshot(unlabelled), std::nullopt);
        EXPECT_EQ(tree::accessibility_snapshot(NodeId{4242, 9}), std::nullopt);
        with_tree([&](Tree&) { EXPECT_EQ(tree::accessibility_snapshot(labelled), std::nullopt); });
    });
}

} // namespace
} // namespace kuv
