/*
 * Checks a piece that builds its content once at mount and from then on changes visibility when a
 * flag flips. With two pieces the flag picks the visible one; with a single piece it shows or
 * hides that one. Both tests set the signal, drain the effects, and compare the visible labels
 * along with the ids of the children, which must stay the same.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/either_shown.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class EitherShownTest : public CoreTest {
protected:
    // The texts of the labels under the node that are not hidden, in order.
    std::vector<std::string> shown_texts(NodeId node) {
        std::vector<std::string> texts;
        for (const NodeId child : headless->node(node)->children) {
            const auto* shown = headless->node(child);
            if (shown->visible) texts.push_back(shown->props.get<LabelProps>()->text);
        }
        return texts;
    }
};

TEST_F(EitherShownTest, TheFlagShowsOneOfTwoPiecesBuiltOnce) {
    auto editing = create_signal(owner, false);
    int built = 0;
    const auto counted = [&built](std::string text) {
        // Runs while the arguments are evaluated, so both calls are made before the mount. Reuse
        // of the nodes is shown by the children's ids instead.
        ++built;
        return erase(label(std::move(text)));
    };
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(either_shown([editing] { return editing.get(); }, counted("editor"), counted("summary")), root);
    });
    drain_effects();
    EXPECT_THAT(shown_texts(node), ::testing::ElementsAre("summary"));
    // A copy of the ids, so a rebuilt child would differ from it later even if its text were the
    // same.
    const std::vector<NodeId> children = headless->node(node)->children;
    ASSERT_EQ(children.size(), 2U) << "both are built at mount";

    for (const bool flag : {true, false, true}) {
        SCOPED_TRACE(flag);
        editing.set(flag);
        drain_effects();
        EXPECT_THAT(shown_texts(node), ::testing::ElementsAre(flag ? "editor" : "summary"));
        EXPECT_EQ(headless->node(node)->children, children) << "switching builds nothing";
    }
    EXPECT_EQ(built, 2);
}

TEST_F(EitherShownTest, OnePieceShowsOnlyWhileTheFlagHolds) {
    auto completable = create_signal(owner, false);
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(either_shown([completable] { return completable.get(); }, erase(label("done"))), root);
    });
    drain_effects();
    const std::vector<NodeId> children = headless->node(node)->children;
    ASSERT_EQ(children.size(), 1U) << "built at mount, while hidden";
    EXPECT_TRUE(headless->node(node)->hidden) << "hidden whole, so no stack leaves a gap for it";
    EXPECT_THAT(shown_texts(node), ::testing::IsEmpty());

    // Hiding must be reversible, so the flag returns to true after false, and the node's own
    // hidden state has to follow along with the visible labels.
    for (const bool flag : {true, false, true}) {
        SCOPED_TRACE(flag);
        completable.set(flag);
        drain_effects();
        EXPECT_EQ(headless->node(node)->hidden, !flag);
        EXPECT_EQ(shown_texts(node), flag ? std::vector<std::string>{"done"} : std::vector<std::string>{});
        EXPECT_EQ(headless->node(node)->children, children);
    }
}

} // namespace
} // namespace kuv::testing
