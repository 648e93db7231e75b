/*
 * Checks a cover that follows a signal with an optional key: a key presents content built for it,
 * another key replaces that content and an empty signal hides it. The tests set the signal, run
 * the effects and look at the log of builds and disposals, the updates sent to the cover's node
 * and the child mounted under it. Injected events play the renderer's part: a finished dismissal,
 * a dismiss request, a new size. Content has an owner of its own, so a cleanup registered in the
 * builder tells when it goes.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/ambient/ambient.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/nav/nav_piece_state.hpp>
#include <kuv/pieces/cover.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

class CoverTest : public CoreTest {
protected:
    // The content builder: a label with the key, noting each build and each
    // disposal of the content's owner.
    CoverContent content() {
        // The cover calls this with the content's owner as the current one. The context is looked
        // up from that owner and the cleanup is tied to it, so both belong to this presentation
        // alone.
        return [this](const std::string& key) {
            log.push_back("build " + key);
            // Replaced at each build, so it is the context of the content built last.
            context = use_context<CoverContext>(current_owner());
            on_cleanup(current_owner(), [this, key] { log.push_back("dispose " + key); });
            return erase(label(key));
        };
    }

    NodeId mount(CoverSettings settings) {
        return with_owner(owner, [&] { return mount_piece(Cover{std::move(settings)}, root); });
    }

    // Answers the updates in the order they were sent and leaves the record alone, so counts cover
    // the whole test unless it clears the modifiers itself. Modifiers of other types are passed
    // over, as get answers null for them.
    std::vector<CoverUpdate> updates(NodeId node) const {
        std::vector<CoverUpdate> found;
        for (const auto& [target, modifier] : record->modifiers) {
            if (target != node) continue;
            if (const auto* update = modifier.get<CoverUpdate>()) found.push_back(*update);
        }
        return found;
    }

    // Answers nullopt for no child and also for a child that is not a label, such as content in a
    // wrapper.
    std::optional<std::string> shown(NodeId node) {
        const auto child = tree::first_child(node);
        if (!child) return std::nullopt;
        if (!headless->node(*child)->props.get<LabelProps>()) return std::nullopt;
        return headless->node_text(*child).value();
    }

    // This initialiser runs before SetUp, so the base fixture's owner has to exist from
    // construction.
    PresentedSignal presented = create_signal(owner, std::optional<std::string>());
    std::vector<std::string> log;
    std::shared_ptr<CoverContext> context;
};

TEST_F(CoverTest, AKeySetAtMountIsPresentedAtOnceAndTheSameKeyAgainBuildsNothing) {
    // Set before the mount, and no effects are drained before the first check: the cover presents
    // the key while it mounts.
    presented.set("a");
    const NodeId node = mount(CoverSettings(presented, content()));
    EXPECT_EQ(headless->node(node)->kind, "kuv.cover");
    EXPECT_EQ(shown(node), "a");
    presented.set("a");
    drain_effects();
    EXPECT_THAT(log, ::testing::ElementsAre("build a"));
    EXPECT_EQ(std::ranges::count_if(updates(node), [](const CoverUpdate& update) {
                  return std::holds_alternative<cover_update::Show>(update);
              }),
              1);
}

TEST_F(CoverTest, AnotherKeyDisposesTheFirstContentBeforeTheSecondIsBuilt) {
    const NodeId node = mount(CoverSettings(presented, content()));
    EXPECT_TRUE(updates(node).empty()) << "nothing presented, nothing sent";
    presented.set("a");
    drain_effects();
    presented.set("b");
    drain_effects();
    // The first content is fully gone before the second is built, so content may hold something
    // that only one owner can have at a time.
    EXPECT_THAT(log, ::testing::ElementsAre("build a", "dispose a", "build b"));
    EXPECT_EQ(tree::child_count(node), 1U);
    EXPECT_EQ(shown(node), "b");
    for (const CoverUpdate& update : updates(node)) {
        EXPECT_FALSE(std::holds_alternative<cover_update::Hide>(update)) << "switching keys sends no dismissal";
    }
}

TEST_F(CoverTest, ClearingTheKeyHidesOnceAndTheContentGoesWhenTheRendererIsDone) {
    record->cover_dismissal = CoverDismissal::Held;  // a renderer with a dismissal transition
    const NodeId node = mount(CoverSettings(presented, content()));
    presented.set("a");
    drain_effects();
    // Copied out, because the value behind the context drops to 0 once the cover is dismissed.
    const std::uint64_t number = *context->presentation;
    EXPECT_GT(number, 0U);

    presented.set(std::nullopt);
    drain_effects();
    // Clearing an empty signal again must not send a second Hide.
    presented.set(std::nullopt);
    drain_effects();
    EXPECT_EQ(std::ranges::count_if(updates(node), [](const CoverUpdate& update) {
                  return std::holds_alternative<cover_update::Hide>(update);
              }),
              1);
    EXPECT_EQ(*context->presentation, 0U) << "a dismissed cover answers 0";
    EXPECT_EQ(shown(node), "a") << "the content stays while the cover is being hidden";

    // With a held dismissal it is this report, not the cleared key, that removes the content and
    // disposes its owner.
    HeadlessTree::inject(node, Event(ev::CoverDismissed{}));
    EXPECT_EQ(tree::child_count(node), 0U);
    EXPECT_THAT(log, ::testing::ElementsAre("build a", "dispose a"));

    presented.set("b");
    drain_effects();
    // By now context is that of "b", because the builder replaced it when the second content was
    // built.
    EXPECT_GT(*context->presentation, number) << "every presentation takes a new number";
}

TEST_F(CoverTest, PresentingWhileDismissingRebuildsTheContent) {
    record->cover_dismissal = CoverDismissal::Held;  // a renderer with a dismissal transition
    const NodeId node = mount(CoverSettings(presented, content()));
    presented.set("a");
    drain_effects();
    presented.set(std::nullopt);
    drain_effects();
    // The key is back where it began, but the first content is already on its way out. It is not
    // taken up again: it is disposed and a new one is built, which gives the log its third entry.
    presented.set("a");
    drain_effects();
    EXPECT_THAT(log, ::testing::ElementsAre("build a", "dispose a", "build a"));
    HeadlessTree::inject(node, Event(ev::CoverDismissed{}));
    EXPECT_EQ(shown(node), "a") << "a late report of the old dismissal clears nothing";
}

TEST_F(CoverTest, TheUsersDismissRequestIsIgnoredUnderTheInputShield) {
    const NodeId node = mount(CoverSettings(presented, content()));
    presented.set("a");
    drain_effects();

    const std::uint64_t token = shield::raise();
    // The request comes before the effects are drained, so the refusal cannot depend on the
    // renderer having heard of the shield.
    HeadlessTree::inject(node, Event(ev::DismissRequested{}));
    EXPECT_EQ(presented.get_untracked(), "a");
    drain_effects();
    EXPECT_THAT(updates(node), ::testing::Contains(CoverUpdate(cover_update::Shield{true})));

    // The shield is lowered with the token that raise answered.
    shield::lower(token);
    HeadlessTree::inject(node, Event(ev::DismissRequested{}));
    // A dismiss request that is let through clears the signal itself, so the program sees the
    // user's dismissal in the same place where it sets the key.
    EXPECT_EQ(presented.get_untracked(), std::nullopt);
}

TEST_F(CoverTest, TheShieldIsOnlyReportedWhileContentIsShown) {
    const NodeId node = mount(CoverSettings(presented, content()));
    // Raised while nothing is shown, the shield sends no update of its own. Its state travels in
    // the Show that follows, so that one update is enough; a change while content is shown is sent
    // separately.
    const std::uint64_t token = shield::raise();
    drain_effects();
    EXPECT_TRUE(updates(node).empty());
    presented.set("a");
    drain_effects();
    ASSERT_EQ(updates(node).size(), 1U);
    EXPECT_TRUE(std::get<cover_update::Show>(updates(node)[0]).shield);
    shield::lower(token);
    drain_effects();
    EXPECT_THAT(updates(node), ::testing::Contains(CoverUpdate(cover_update::Shield{false})));
}

TEST_F(CoverTest, AReportedSizeLaysTheContentOutAtThatSize) {
    const NodeId node = mount(CoverSettings(presented, content()));
    presented.set("a");
    drain_effects();
    // Handling the event lays the content out, so the frame can be read without a natural size or
    // a relayout.
    HeadlessTree::inject(node, Event(ev::Resized{300, 200}));
    const auto child = tree::first_child(node);
    ASSERT_TRUE(child);
    const auto frame = tree::frame(*child);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 300);
    EXPECT_EQ(frame->height, 200);
}

TEST_F(CoverTest, ASheetOnAToolkitWithoutSheetsIsWrappedUnlessTheWindowIsShort) {
    struct Case {
        HeightClass height;
        bool wrapped;
    };
    // In the short window the content is mounted bare and the dim backdrop goes to the renderer.
    // At medium height the content sits in a container, and the renderer gets a clear backdrop and
    // a preferred size of 0 by 0.
    for (const Case c : {Case{HeightClass::Compact, false}, Case{HeightClass::Medium, true}}) {
        SCOPED_TRACE(static_cast<int>(c.height));
        // The size class is in place before the cover is mounted and presents anything.
        ambient::update_size_class(root, SizeClass{WidthClass::Medium, c.height});
        const Rgba dim{0, 0, 0, 0.4};
        CoverSettings settings(presented, content());
        settings.presentation = {1, 0, 0};
        settings.backdrop = std::make_shared<const CoverBackdrop>([dim](const std::string&) { return Color::literal(dim); });
        const NodeId node = mount(std::move(settings));
        presented.set("a");
        drain_effects();

        EXPECT_EQ(headless->node(*tree::first_child(node))->kind, c.wrapped ? "kuv.container" : "kuv.label");
        const auto sent = updates(node);
        ASSERT_EQ(sent.size(), 1U);
        const auto& show = std::get<cover_update::Show>(sent[0]);
        EXPECT_EQ(show.backdrop, Color::literal(c.wrapped ? Rgba{0, 0, 0, 0} : dim));
        EXPECT_EQ(show.preferred_size, c.wrapped ? std::optional(CoverSize{0, 0}) : std::nullopt);
        // The signal serves both rounds and the first cover stays mounted, so the next round has
        // to start from an empty key. Otherwise its cover would present during the mount.
        presented.set(std::nullopt);
        drain_effects();
        record->modifiers.clear();
    }
}

TEST_F(CoverTest, ItsNodeAsksForASheetOnlyWhereTheToolkitShowsOne) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 3> presentation;
        SupportLevel sheets;
        bool sheet_requested;
    };
    for (const Case& c : {Case{"a sheet where the toolkit has sheets", {1, 0, 0}, SupportLevel::Native, true},
                          Case{"a sheet where it has none: the whole window", {1, 0, 0}, SupportLevel::Unsupported, false},
                          Case{"no sheet asked", {0, 0, 0}, SupportLevel::Native, false}}) {
        SCOPED_TRACE(c.name);
        // The capability is set before the mount, because the props are read right after it, with
        // no effects run in between.
        record->capabilities[static_cast<std::size_t>(Cap::CoverSheet)] = c.sheets;
        CoverSettings settings(presented, content());
        settings.presentation = c.presentation;
        const NodeId node = mount(std::move(settings));
        const auto* props = headless->node(node)->props.get<CoverProps>();
        ASSERT_NE(props, nullptr);
        // A sheet needs both sides: the piece must ask for one and the toolkit must show sheets
        // natively. The cover is dismissable in each case.
        EXPECT_EQ(*props, (CoverProps{.sheet_requested = c.sheet_requested, .dismissable = true}));
    }
}

TEST_F(CoverTest, AsANavigationHostBackDismissesAndGatesDecideWhetherItIsEnabled) {
    CoverSettings settings(presented, content());
    settings.navigation_host = true;
    // Shared with the gate, so the test can change the gate's answer after the mount.
    auto allowed = std::make_shared<bool>(true);
    nav_watchers::register_gate(std::make_shared<const std::function<bool()>>([allowed] { return *allowed; }));
    mount(std::move(settings));
    // The watchers are popped once the cover is mounted, yet the gate still decides below: the
    // cover took it up while mounting.
    nav_watchers::pop();

    presented.set("details");
    drain_effects();
    // The presented key serves as the route, and going back clears that key.
    EXPECT_EQ(nav::current_route(), "details");
    EXPECT_TRUE(nav::back());
    EXPECT_EQ(presented.get_untracked(), std::nullopt);

    *allowed = false;
    presented.set("details");
    drain_effects();
    EXPECT_FALSE(nav::back()) << "a disabled host is not asked";
}

TEST_F(CoverTest, ACoverInsideAnotherCoversContentIsOneLevelDeeper) {
    std::shared_ptr<CoverContext> inner_context;
    // The inner key is set from the start, so the inner cover presents as soon as the outer
    // content is mounted, within the same drain. The outer content is level 1 and the inner one
    // level 2.
    auto inner_key = create_signal(owner, std::optional<std::string>("inner"));
    CoverSettings outer(presented, [&](const std::string&) {
        return erase(cover(inner_key, [&](const std::string&) {
            inner_context = use_context<CoverContext>(current_owner());
            return erase(label("inner"));
        }));
    });
    mount(std::move(outer));
    presented.set("outer");
    drain_effects();
    ASSERT_TRUE(inner_context);
    EXPECT_EQ(inner_context->depth, 2U);
}

} // namespace
} // namespace kuv::testing
