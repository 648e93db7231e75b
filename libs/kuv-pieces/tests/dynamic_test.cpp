#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class DynamicTest : public CoreTest {
protected:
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

} // namespace
} // namespace kuv::testing
