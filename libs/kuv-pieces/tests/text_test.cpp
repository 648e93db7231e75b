/*
 * Checks how a text, fixed or computed, is kept in step with the node that shows it. A fixed text
 * must cost nothing after creation, while a computed one gets an effect that sends a string when
 * it differs from the last and that ends with its owner. Mounting must read computed texts
 * untracked, or an effect around the mount would run again on each change. A localized text obeys
 * the same split between tracked and untracked reads.
 */
#include <kuv/tree/testing/core_fixture.hpp>
#include <kuv/tree/testing/fresh_core.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/localization-ui/strings.hpp>
#include <kuv/localization/localizer.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/text.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class TextTest : public CoreTest {
protected:
    NodeId node_with(const std::string& text) {
        return create_child(root, "kuv.label", AnyValue::make<std::string>(text));
    }
    static BuiltinUpdate update(const std::string& text) { return label_update::Text{text}; }
    std::vector<std::string> sent(NodeId node) const {
        std::vector<std::string> texts;
        for (const auto& [target, modifier] : record->modifiers) {
            if (target != node) continue;
            // std::get throws if a label update is of another kind than text, so such an update
            // would fail the test rather than be passed over.
            if (const auto* label = modifier.get<LabelUpdate>()) texts.push_back(std::get<label_update::Text>(*label).text);
        }
        return texts;
    }
};

TEST_F(TextTest, AnOwnedTextCreatesNoEffectAndSendsNothing) {
    const NodeId node = node_with("fixed");
    // Counted after the node exists, so its creation does not blur the check that binding a fixed
    // text leaves the tree alone.
    const std::size_t before = record->operations.size();
    with_owner(owner, [&] { bind_text(Text("fixed"), node, update, Relayout::Yes); });
    EXPECT_EQ(record->operations.size(), before) << "no tree access at all";
    EXPECT_TRUE(sent(node).empty());
}

TEST_F(TextTest, ADynamicTextSendsOnlyChangedStringsUntilItsOwnerGoes) {
    auto count = create_signal(owner, 1);
    int evaluations = 0;
    const Text text = [&, count] {
        ++evaluations;
        return count.get() > 1 ? std::string("many") : std::string("one");
    };
    const Owner scope = create_child_owner(owner);
    // The node is made outside `scope`, so disposing the scope ends the binding but not the node.
    const NodeId node = node_with(text.get_untracked());
    with_owner(scope, [&] { bind_text(text, node, update, Relayout::Yes); });
    EXPECT_EQ(evaluations, 3) << "props, the untracked seed and the effect's first run";
    EXPECT_TRUE(sent(node).empty());

    count.set(2);
    drain_effects();
    // Going from 2 to 3 evaluates the closure again, but it yields "many" both times, so no second
    // string goes out.
    count.set(3);
    drain_effects();
    EXPECT_THAT(sent(node), ::testing::ElementsAre("many")) << "a re-evaluation to the same string sends nothing";

    dispose_owner(scope);
    count.set(1);
    drain_effects();
    EXPECT_THAT(sent(node), ::testing::ElementsAre("many"));
    EXPECT_EQ(text.get_untracked(), "one") << "the text itself outlives the binding";
}

TEST_F(TextTest, MountingReadsComputedTextsUntrackedSoAnEnclosingEffectDoesNotSubscribe) {
    auto name = create_signal(owner, std::string("Inbox"));
    int outer_runs = 0;
    with_owner(owner, [&] {
        create_effect([&] {
            ++outer_runs;
            untracked([] {});  // the enclosing effect reads nothing itself
            mount_piece(label([name] { return name.get(); }), root);
        });
    });
    name.set("Today");
    drain_effects();
    // A tracked read of `name` during the mount would have made the outer effect run a second
    // time, mounting another label.
    EXPECT_EQ(outer_runs, 1);
}

TEST(LocalizedText, FollowsTheActiveLocaleOnlyWhenReadTracked) {
    ScopedEnv env{{"KUV_LOCALE", std::nullopt}};
    with_fresh_core([](FreshCore&) {
        localization::Localizer::init();
        const Text done = localized(kuv::res::str::kuv_settings_done());
        std::vector<std::string> tracked, untracked_reads;
        // Both effects run once at creation and record "Done". The change of locale then runs only
        // the first again, since the second never subscribed to it.
        create_effect([&] { tracked.push_back(done.get()); });
        create_effect([&] { untracked_reads.push_back(done.get_untracked()); });
        localization::set_locale("ja");
        drain_effects();
        EXPECT_THAT(tracked, ::testing::ElementsAre("Done", "完了"));
        EXPECT_THAT(untracked_reads, ::testing::ElementsAre("Done"));
    });
}

} // namespace
} // namespace kuv::testing
