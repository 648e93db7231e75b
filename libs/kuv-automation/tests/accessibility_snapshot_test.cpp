/*
 * Checks that a snapshot is given for a node with a non-empty label, and that the other cases give
 * nullopt: no tree, a blank or missing label, an unknown node, or a tree already in use. The last
 * part checks that a later update changes the record without losing its label.
 */
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/automation/accessibility_snapshot.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kuv {
namespace {

Accessibility snapshot_input(std::optional<std::string> label, std::string description) {
    Accessibility record;
    record.label = std::move(label);
    record.description = std::move(description);
    return record;
}

TEST(AccessibilitySnapshot, AnswersALabelledRecordWithoutWaitingForTheTree) {
    // Run on a fresh thread before any core is set up, so there is no tree to acquire.
    kuv::testing::on_fresh_thread([] { EXPECT_EQ(tree::accessibility_snapshot(NodeId{1, 1}), std::nullopt); });
    kuv::testing::with_fresh_core([](kuv::testing::FreshCore& core) {
        const auto labelled = create_child(core.window, "kuv.button", {});
        const auto blank = create_child(core.window, "kuv.button", {});
        const auto unlabelled = create_child(core.window, "kuv.button", {});
        tree::set_accessibility(labelled, snapshot_input("Save", "Saves the note"));
        // This record and the next both have a description, so it is the label alone that makes
        // their snapshots nullopt.
        tree::set_accessibility(blank, snapshot_input("", "hint"));
        tree::set_accessibility(unlabelled, snapshot_input(std::nullopt, "hint"));

        const auto record = tree::accessibility_snapshot(labelled);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->label, "Save");
        EXPECT_EQ(record->description, "Saves the note");
        EXPECT_EQ(tree::accessibility_snapshot(blank), std::nullopt);
        EXPECT_EQ(tree::accessibility_snapshot(unlabelled), std::nullopt);
        EXPECT_EQ(tree::accessibility_snapshot(NodeId{4242, 9}), std::nullopt);
        // The callback runs while with_tree holds the tree, so the snapshot must give up at once;
        // waiting here would mean waiting for its own caller.
        with_tree([&](Tree&) { EXPECT_EQ(tree::accessibility_snapshot(labelled), std::nullopt); });

        // A later update merges into the record: the label stays.
        auto update = snapshot_input(std::nullopt, "Keeps the note");
        // The update carries no label, so "Save" below can only come from the first record.
        update.hidden = true;
        tree::set_accessibility(labelled, update);
        const auto merged = tree::accessibility_snapshot(labelled);
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->label, "Save");
        EXPECT_EQ(merged->description, "Keeps the note");
        EXPECT_TRUE(merged->hidden);
    });
}

} // namespace
} // namespace kuv
