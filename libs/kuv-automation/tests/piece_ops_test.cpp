/*
 * Checks that operations are found by exact kind and name, that dispatch hands the payload and
 * completion to the one that matches, and that a completion is destroyed uncalled when none does.
 * The tests create nodes of a chosen kind in a fresh core, since dispatch takes the kind from the
 * node.
 */
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/automation/piece_ops.hpp>
#include <kuv/core/node_creation.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

using kuv::testing::FreshCore;
using kuv::testing::with_fresh_core;

// A completion that notes its answer, and whether it was dropped uncalled.
struct Answer {
    std::optional<std::expected<std::string, std::string>> value;
    std::shared_ptr<int> canary = std::make_shared<int>(0);

    piece_ops::Completion completion() {
        // The closure shares the canary, so the canary's lifetime shows when the closure is
        // destroyed. It also points back to this object, which must outlive any call to it.
        return [this, canary = canary](std::expected<std::string, std::string> answer) { value = std::move(answer); };
    }
};

TEST(PieceOps, WithoutRegistrationsNothingIsFoundAndCompletionsAreDropped) {
    with_fresh_core([](FreshCore& core) {
        const auto label = create_child(core.window, "kuv.label", {});
        EXPECT_EQ(piece_ops::lookup("kuv.label", "kuv.webview.eval"), nullptr);
        EXPECT_EQ(piece_ops::lookup("", ""), nullptr);
        Answer answer;
        auto completion = answer.completion();
        const std::weak_ptr<int> watch = answer.canary;
        // Gives up the test's own reference, so only the completion keeps the canary alive and an
        // expired watch proves it was destroyed.
        answer.canary.reset();
        EXPECT_FALSE(piece_ops::dispatch(label, "kuv.webview.eval", "1 + 1", std::move(completion)));
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(answer.value);
    });
}

TEST(PieceOps, AnOperationIsFoundByExactKindAndNameAndGetsTheCompletion) {
    with_fresh_core([](FreshCore& core) {
        piece_ops::register_operation("kuv.webview", "kuv.webview.eval",
                                      [](NodeId, std::string_view payload, piece_ops::Completion completion) {
                                          // Answers before returning, so the test can read the
                                          // value right after dispatch.
                                          std::move(completion)(std::string("ran ") + std::string(payload));
                                      });
        EXPECT_NE(piece_ops::lookup("kuv.webview", "kuv.webview.eval"), nullptr);
        // One extra space, or one capital letter as in the next line, makes a different key.
        EXPECT_EQ(piece_ops::lookup("kuv.webview ", "kuv.webview.eval"), nullptr);
        EXPECT_EQ(piece_ops::lookup("kuv.webview", "kuv.webview.Eval"), nullptr);

        const auto view = create_child(core.window, "kuv.webview", {});
        Answer answer;
        EXPECT_TRUE(piece_ops::dispatch(view, "kuv.webview.eval", "script", answer.completion()));
        ASSERT_TRUE(answer.value);
        EXPECT_EQ(answer.value->value_or(""), "ran script");

        const auto label = create_child(core.window, "kuv.label", {});
        // The name is registered, but for another kind, so a label must not reach it.
        EXPECT_FALSE(piece_ops::dispatch(label, "kuv.webview.eval", "script", answer.completion()));
        // A made-up node has no kind, so dispatch returns before it looks for an operation.
        EXPECT_FALSE(piece_ops::dispatch(NodeId{4242, 7}, "kuv.webview.eval", "script", answer.completion()));
    });
}

} // namespace
} // namespace kuv
