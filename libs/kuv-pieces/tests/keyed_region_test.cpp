/*
 * Checks a region whose content depends on an optional key: the content function runs for a new
 * key, and its result lives in an owner of its own until the key changes, goes absent or the
 * mounting owner is disposed. The fixture follows this with `builds`, which counts constructions,
 * and `disposed`, which lists the keys whose owners have gone. Key changes take effect in
 * `drain_effects()`.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/dynamic.hpp>
#include <kuv/pieces/keyed_region.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;

class KeyedRegionTest : public CoreTest {
protected:
    std::vector<std::string> shown(NodeId region) {
        std::vector<std::string> texts;
        // `value()` throws for a child without text, so this suits regions whose children carry
        // text, like the labels here.
        for (const NodeId child : headless->node(region)->children)
            texts.push_back(headless->node_text(child).value());
        return texts;
    }
    // Builds a label of the key and notes when its owner goes and how often it was built.
    std::function<AnyPieceBox(const std::string&)> content() {
        return [this](const std::string& key) {
            ++builds;
            // `current_owner()` is the owner of this one build, not the region's, so a key is
            // noted when its content is replaced as well as when the whole mount is torn down.
            on_cleanup(current_owner(), [this, key] { disposed.push_back(key); });
            return erase(label(key));
        };
    }
    int builds = 0;
    std::vector<std::string> disposed;
};

TEST_F(KeyedRegionTest, ContentIsRebuiltOnlyWhenTheKeyChangesByValue) {
    auto selected = create_signal(owner, std::optional<std::string>());
    auto unrelated = create_signal(owner, 0);
    const NodeId region = with_owner(owner, [&] {
        return mount_piece(keyed_region<std::string>(
                               [=]() -> std::optional<std::string> {
                                   // Read so that a change of `unrelated` reruns the key function;
                                   // the key it returns is still `first`, and that must not
                                   // rebuild.
                                   unrelated.get();
                                   return selected.get();
                               },
                               content()),
                           root);
    });
    EXPECT_TRUE(shown(region).empty()) << "an absent key leaves the region empty";

    selected.set("first");
    drain_effects();
    EXPECT_THAT(shown(region), ElementsAre("first"));

    unrelated.set(1);
    selected.set("first");
    drain_effects();
    EXPECT_EQ(builds, 1) << "an equal key rebuilds nothing";

    selected.set("second");
    drain_effects();
    EXPECT_THAT(shown(region), ElementsAre("second"));
    EXPECT_THAT(disposed, ElementsAre("first"));

    selected.set(std::nullopt);
    drain_effects();
    EXPECT_TRUE(shown(region).empty());
    // Losing the key removes the content but not the region's node, which keeps its place in the
    // tree.
    EXPECT_TRUE(tree::contains(region));
    EXPECT_THAT(disposed, ElementsAre("first", "second"));
}

TEST_F(KeyedRegionTest, DisposingTheMountOwnerEndsTheEffectAndTheContent) {
    auto selected = create_signal(owner, std::optional<std::string>("kept"));
    const Owner mount_owner = create_child_owner(owner);
    const NodeId region = with_owner(mount_owner, [&] {
        return mount_piece(keyed_region<std::string>([=] { return selected.get(); }, content()), root);
    });
    EXPECT_THAT(shown(region), ElementsAre("kept"));
    dispose_owner(mount_owner);
    EXPECT_THAT(disposed, ElementsAre("kept"));
    selected.set("later");
    drain_effects();
    EXPECT_EQ(builds, 1);
}

TEST_F(KeyedRegionTest, ATupleMountsItsMembersInOrder) {
    auto flag = create_signal(owner, true);
    with_owner(owner, [&] {
        mount_piece(label("before"), root);
        // The dynamic and the keyed piece each add one region node with their content below it, so
        // `root` has four children in all and `shown` works on the middle two.
        piece_tuple(dynamic([=] { return flag.get(); }, [] { return erase(label("conditional")); }),
                    keyed_region<std::string>([] { return std::optional<std::string>("keyed"); }, content()),
                    label("after"))
            .mount(root);
    });
    const auto& children = headless->node(root)->children;
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(headless->node(children[0])->kind, "kuv.label");
    EXPECT_THAT(shown(children[1]), ElementsAre("conditional"));
    EXPECT_THAT(shown(children[2]), ElementsAre("keyed"));
    EXPECT_EQ(headless->node_text(children[3]), "after");
}

} // namespace
} // namespace kuv::testing
