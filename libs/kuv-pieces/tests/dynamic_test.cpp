/*
 * Checks pieces that build or place their content late: a region that switches with a condition, a
 * builder that gives each built cell its own owner, and an inset whose amount is read during
 * layout. Some builders register a cleanup with the current owner, so the cleaned log tells when
 * old content was disposed. After a signal is set, the effects must be drained before the region
 * shows the new content.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class DynamicTest : public CoreTest {
protected:
    // Gives nothing for an empty region. The first child must be a label, and the text is the one
    // in its props.
    std::optional<std::string> shown(NodeId region) {
        const auto child = tree::first_child(region);
        if (!child) return std::nullopt;
        return headless->node(*child)->props.get<LabelProps>()->text;
    }
    // Outlives the owner, whose disposal at tear-down runs the last cleanup.
    std::vector<std::string> cleaned;
};

TEST_F(DynamicTest, TheRegionSwitchesItsContentAndDisposesTheOld) {
    auto editing = create_signal(owner, false);
    const auto piece = [this](std::string text) {
        return [this, text] {
            // Runs while the content is being built, so the cleanup belongs to that one build and
            // fires when its content is replaced.
            on_cleanup(current_owner(), [this, text] { cleaned.push_back(text); });
            return erase(label(text));
        };
    };
    const NodeId region = with_owner(owner, [&] {
        return mount_piece(dynamic([editing] { return editing.get(); }, piece("editor"), piece("summary")), root);
    });
    EXPECT_EQ(shown(region), "summary");

    editing.set(true);
    drain_effects();
    EXPECT_EQ(shown(region), "editor");
    EXPECT_EQ(tree::child_count(region), 1U);
    EXPECT_THAT(cleaned, ::testing::ElementsAre("summary"));

    editing.set(true);
    drain_effects();
    EXPECT_THAT(cleaned, ::testing::ElementsAre("summary")) << "an unchanged flag rebuilds nothing";
}

TEST_F(DynamicTest, WithoutAnElseBuilderAClearFlagLeavesTheRegionEmpty) {
    auto visible = create_signal(owner, true);
    const NodeId region = with_owner(owner, [&] {
        return mount_piece(dynamic([visible] { return visible.get(); }, [] { return erase(label("badge")); }), root);
    });
    EXPECT_EQ(shown(region), "badge");
    visible.set(false);
    drain_effects();
    EXPECT_EQ(tree::child_count(region), 0U);
    visible.set(true);
    drain_effects();
    EXPECT_EQ(shown(region), "badge");
}

TEST_F(DynamicTest, TheConditionIsReadTwiceAtMountAndNotAtAllOnceTheMountOwnerIsGone) {
    auto visible = create_signal(owner, true);
    int reads = 0, builds = 0;
    const Owner page = create_child_owner(owner);
    with_owner(page, [&] {
        mount_piece(dynamic(
                        [&, visible] {
                            ++reads;
                            return visible.get();
                        },
                        [&] {
                            ++builds;
                            return erase(label("x"));
                        }),
                    root);
    });
    // One read picks the content to build at mount and the other comes from the effect's first
    // run, which happens without a drain.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(builds, 1) << "the effect's first run builds nothing";
    dispose_owner(page);
    visible.set(false);
    drain_effects();
    EXPECT_EQ(reads, 2);
}

TEST_F(DynamicTest, EachOwnedBuildHasItsOwnOwner) {
    const CellContentBuilder build = owned_builder([this] {
        on_cleanup(current_owner(), [this] { cleaned.push_back("cell"); });
        return erase(label("cell"));
    });
    const NodeId first_cell = create_child(root, "kuv.layout", {});
    const NodeId second_cell = create_child(root, "kuv.layout", {});
    const auto [first, second] =
        with_owner(owner, [&] { return std::pair{build(first_cell), build(second_cell)}; });
    EXPECT_NE(first.owner, second.owner);
    EXPECT_EQ(tree::child_count(first_cell), 1U);
    dispose_owner(first.owner);
    // Both builds registered the same cleanup, so a single entry means that the second cell's is
    // still pending.
    EXPECT_THAT(cleaned, ::testing::ElementsAre("cell"));
    EXPECT_TRUE(owner_is_alive(second.owner));
}

TEST_F(DynamicTest, AnInsetReadsItsAmountAtEveryLayoutAndIsCutToTheSlot) {
    struct Case {
        double slot, x, width;
    };
    // The amount is multiplied by 0.5 and cut to the slot's width: 100 * 0.5 = 50 leaves 300 - 50
    // = 250, but in a slot of 40 it is cut to 40 and leaves a width of 0.
    for (const Case& c : {Case{300, 50, 250}, Case{40, 40, 0}}) {
        SCOPED_TRACE(c.slot);
        auto amount = std::make_shared<double>(100.0);
        const NodeId window = with_tree([](Tree& tree) { return static_cast<HeadlessTree&>(tree).add_root_window(); });
        const NodeId slot = with_owner(owner, [&] {
            return mount_piece(inset(amount, erase(label("x")), 0.5) | frame(c.slot, 100), window);
        });
        // The frame is the outermost node, the inset lies inside it and the label inside the
        // inset.
        const NodeId node = *tree::first_child(slot);
        const NodeId content = *tree::first_child(node);
        headless->set_natural_size(content, {20, 10});
        tree::relayout();
        EXPECT_EQ(tree::frame(content)->x, c.x);
        EXPECT_EQ(tree::frame(content)->width, c.width);

        *amount = 20.0;
        // The amount is a plain shared number that notifies nobody, so the node has to be marked
        // by hand before a layout reads it again. 20 * 0.5 = 10 fits both slots.
        tree::mark_needs_layout(node);
        tree::relayout();
        EXPECT_EQ(tree::frame(content)->x, 10);
    }
}

} // namespace
} // namespace kuv::testing
