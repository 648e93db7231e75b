#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/automation/accessibility_snapshot.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

Accessibility described(std::optional<std::string> label, std::string description) {
    Accessibility record;
    record.label = std::move(label);
    record.description = std::move(description);
    return record;
}

TEST(AccessibilitySnapshot, AnswersALabelledRecordWithoutWaitingForTheTree) {
    kuv::testing::on_fresh_thread([] { EXPECT_EQ(tree::accessibility_snapshot(NodeId{1, 1}), std::nullopt); });
    kuv::testing::with_fresh_core([](kuv::testing::FreshCore& core) {
        const auto labelled = create_child(core.window, "kuv.button", {});
        const auto blank = create_child(core.window, "kuv.button", {});
        const auto unlabelled = create_child(core.window, "kuv.button", {});
        tree::set_accessibility(labelled, described("Save", "Saves the note"));
        tree::set_accessibility(blank, described("", "hint"));
        tree::set_accessibility(unlabelled, described(std::nullopt, "hint"));

        const auto record = tree::accessibility_snapshot(labelled);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->label, "Save");
        EXPECT_EQ(record->description, "Saves the note");
        EXPECT_EQ(accessibility_snapshot_pumped(labelled), record);
        EXPECT_EQ(tree::accessibility_snapshot(blank), std::nullopt);
        EXPECT_EQ(tree::accessibility_snapshot(unlabelled), std::nullopt);
        EXPECT_EQ(tree::accessibility_snapshot(NodeId{4242, 9}), std::nullopt);
        with_tree([&](Tree&) { EXPECT_EQ(tree::accessibility_snapshot(labelled), std::nullopt); });
    });
}

} // namespace
} // namespace kuv
