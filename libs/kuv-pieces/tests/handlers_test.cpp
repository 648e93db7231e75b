/*
 * Injects events into mounted pieces and checks where the result lands: in-app targets in
 * `routes`, external links in `record->opened_urls`, menu actions and callbacks in local counters.
 * The usual path is to mount a piece under `root` inside an owner, inject an event into the
 * headless tree and read what was recorded. Where a handler's lifetime matters, the test disposes
 * the mounting owner and injects again, and the counts must stay put.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/nav/nav.hpp>
#include <kuv/pieces/behaviours.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

#include "recording_host.hpp"

namespace kuv::testing {
namespace {

// The registered host appends in-app targets to `routes`. It is released before the base
// tear-down, while the vector it writes to still exists.
class HandlersTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        host_id = nav::register_host(recording_host(routes));
    }
    void TearDown() override {
        nav::release_host(host_id);
        CoreTest::TearDown();
    }

    static void tap(NodeId node) { HeadlessTree::inject(node, ev::Tap{}); }

    std::vector<std::string> routes;
    std::uint64_t host_id = 0;
};

TEST_F(HandlersTest, LinkTargetsOpenRoutesAndOnlyWebAndMailLinks) {
    struct Case {
        std::string target;
        LinkOrigin origin;
        std::vector<std::string> routes, urls;
    };
    // A `#` target loses its `#` and becomes a route, but just for `LinkOrigin::Program`:
    // `#settings` from rendered text opens nothing. The scheme is matched without regard to case
    // and the URL is passed on unchanged, so `MAILTO:` stays in capitals. `file:` and the empty
    // target end in neither list.
    const std::vector<Case> cases{
        {"#inbox", LinkOrigin::Program, {"inbox"}, {}},
        {"https://example.org/a", LinkOrigin::Program, {}, {"https://example.org/a"}},
        {"MAILTO:me@example.org", LinkOrigin::RenderedText, {}, {"MAILTO:me@example.org"}},
        {"file:///etc/passwd", LinkOrigin::Program, {}, {}},
        {"#settings", LinkOrigin::RenderedText, {}, {}},
        {"", LinkOrigin::Program, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        routes.clear();
        record->opened_urls.clear();
        open_link(c.target, c.origin, std::nullopt);
        EXPECT_EQ(routes, c.routes);
        EXPECT_EQ(record->opened_urls, c.urls);
    }
}

TEST_F(HandlersTest, ACustomOpenerTakesEveryTargetAndATapOnALinkFollowsIt) {
    std::vector<std::string> opened;
    // A custom opener replaces the default rules altogether: it receives `#inbox` with its `#`,
    // and neither recorder below gets an entry.
    const OpenLink custom = [&](const std::string& target) { opened.push_back(target); };
    open_link("#inbox", LinkOrigin::Program, custom);
    open_link("https://example.org", LinkOrigin::RenderedText, custom);
    EXPECT_THAT(opened, ::testing::ElementsAre("#inbox", "https://example.org"));
    EXPECT_TRUE(routes.empty());
    EXPECT_TRUE(record->opened_urls.empty());

    const NodeId node = with_owner(owner, [&] { return mount_piece(label("Help") | link("#help"), root); });
    EXPECT_EQ(tree::node_kind(node), "kuv.label") << "a behaviour wrapper's node is the inner piece's";
    tap(node);
    EXPECT_THAT(routes, ::testing::ElementsAre("help"));
}

TEST_F(HandlersTest, MenuRowTapsCloseThePopupAndDispatchOnlyWhileTheirOwnerLives) {
    auto popup = create_signal(owner, std::optional<std::string>("menu"));
    int runs = 0;
    const std::uint64_t action = menu::register_handler([&] { ++runs; });
    const Owner menu_owner = create_child_owner(owner);
    // Both pieces belong to `menu_owner`, while `popup` and `action` are created outside it.
    // Disposing the menu must therefore stop the tap handling itself, and the signal stays
    // readable for the last checks.
    const auto [row, backdrop] = with_owner(menu_owner, [&] {
        return std::pair{mount_piece(label("Rename") | menu_action_on_tap(popup, action), root),
                         mount_piece(label("") | dismiss_on_tap(popup), root)};
    });

    tap(row);
    EXPECT_EQ(popup.get_untracked(), std::nullopt);
    EXPECT_EQ(runs, 1);

    popup.set("menu");
    tap(backdrop);
    EXPECT_EQ(popup.get_untracked(), std::nullopt);
    EXPECT_EQ(runs, 1);

    // Reopened so that a handler still alive would show: a tap that got through would reset
    // `popup` to nullopt.
    popup.set("menu");
    dispose_owner(menu_owner);
    tap(row);
    tap(backdrop);
    EXPECT_EQ(popup.get_untracked(), "menu");
    EXPECT_EQ(runs, 1);
}

TEST_F(HandlersTest, AButtonAsksItsEnabledSourceAtActivation) {
    auto allowed = create_signal(owner, true);
    int presses = 0;
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(button("Add", [&] { ++presses; }, [allowed] { return allowed.get(); }), root);
    });
    HeadlessTree::inject(node, ev::Clicked{});
    // No `drain_effects()` follows, so the second click is refused because the button calls its
    // enabled source at the click, not because an effect has updated the node.
    allowed.set(false);
    HeadlessTree::inject(node, ev::Clicked{});
    EXPECT_EQ(presses, 1);
}

TEST_F(HandlersTest, AnEnabledWrapperDisablesTheNodeAndFollowsItsSource) {
    auto allowed = create_signal(owner, false);
    const NodeId node =
        with_owner(owner, [&] { return mount_piece(label("x") | enabled([allowed] { return allowed.get(); }), root); });
    EXPECT_TRUE(headless->node(node)->disabled);
    allowed.set(true);
    drain_effects();
    EXPECT_FALSE(headless->node(node)->disabled);
}

TEST_F(HandlersTest, AnOnTapHandlerStopsWithItsOwner) {
    int taps = 0;
    const Owner page = create_child_owner(owner);
    const NodeId node = with_owner(page, [&] { return mount_piece(label("x") | on_tap([&] { ++taps; }), root); });
    tap(node);
    dispose_owner(page);
    tap(node);
    EXPECT_EQ(taps, 1);
}

TEST_F(HandlersTest, AnEventCallbackSeesEveryEventOfItsNodeInsideItsOwnerUntilTheOwnerGoes) {
    std::vector<std::uint64_t> codes;
    std::vector<Owner> current;
    const Owner page = create_child_owner(owner);
    const NodeId node = with_owner(page, [&] {
        return mount_piece(label("x") | on_tap([&](const Value& event) {
                               codes.push_back(event.code());
                               current.push_back(current_owner());
                           }) | padding(4.0),
                           root);
    });
    // `padding` is outermost, so `mount_piece` returns the padding's node and the label is its
    // first child. Events go to that child, where the handler sits.
    const NodeId own = *tree::first_child(node);
    EXPECT_THAT(headless->node(own)->gestures, ::testing::Contains(GestureKind::Tap)) << "the gesture is on the piece's own node";

    tap(own);
    HeadlessTree::inject(own, ev::Hover{{1, 2}, ev::HoverPhase::Left});
    // The callback that takes the event is not limited to taps. Codes identify the kind of event,
    // not its payload: the hover sent with a position and a phase has the code of a default
    // `ev::Hover`.
    EXPECT_THAT(codes, ::testing::ElementsAre(Value(ev::Tap{}).code(), Value(ev::Hover{}).code()));
    EXPECT_THAT(current, ::testing::Each(page));

    dispose_owner(page);
    tap(own);
    EXPECT_EQ(codes.size(), 2U);
}

TEST_F(HandlersTest, ADestructiveWrapperStylesTheInnerNodeOnlyWhenOn) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // Both rounds mount under the same `root` and record into the same lists, so leftovers of
        // the first would fail the second, which expects no styled node.
        record->operations.clear();
        record->modifiers.clear();
        const NodeId outer = with_owner(owner, [&] { return mount_piece(label("Delete") | destructive(on) | padding(4.0), root); });
        const NodeId own = *tree::first_child(outer);
        std::vector<NodeId> styled;
        for (const auto& [target, modifier] : record->modifiers) {
            if (modifier.get<DestructiveStyle>()) styled.push_back(target);
        }
        EXPECT_EQ(styled, on ? std::vector{own} : std::vector<NodeId>{});
    }
}

} // namespace
} // namespace kuv::testing

namespace kuv::testing {
namespace {

// Offsets count bytes. `hello` has 6: `h` at 0, the two-byte é at 1 and 2, then `l`, `l`, `o` at 3
// to 5. So 1..3 gives é, 4..100 is cut to 4..6, and 2..4 starts inside é and yields a default
// `LabelSelection`, as do the reversed 5..2 and the empty 3..3.
TEST(LabelSelection, IsClampedAndKeptOnCharacterBoundaries) {
    const std::string hello = "h\xC3\xA9llo";
    struct Case {
        std::uint64_t start, end;
        LabelSelection expected;
    };
    for (const Case& c : {Case{2, 4, {}}, Case{1, 3, {"\xC3\xA9", 1, 3}}, Case{4, 100, {"lo", 4, 6}}, Case{5, 2, {}},
                          Case{0, 1, {"h", 0, 1}}, Case{3, 3, {}}}) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        EXPECT_EQ(label_selection(hello, c.start, c.end), c.expected);
    }
}

TEST_F(HandlersTest, ALabelOpensLinksOfItsTextAsRenderedTextAndItsOwnTargetOnTap) {
    // Native text links are declared before mounting, so the label keeps its link in the text and
    // receives activations as `ev::LinkActivated`.
    record->capabilities[static_cast<std::size_t>(Cap::TextLinks)] = SupportLevel::Native;
    std::vector<LabelSelection> selections;
    const NodeId node = with_owner(owner, [&] {
        return mount_piece(label("see the guide").link("#guide").on_select(
                               [&](const std::string& text, std::uint64_t start, std::uint64_t end) {
                                   selections.push_back({text, start, end});
                               }),
                           root);
    });

    // `#settings` counts as rendered text and is dropped, while the web link opens. `#guide`
    // equals the label's own target, so it may become a route.
    HeadlessTree::inject(node, ev::LinkActivated{"#settings"});
    HeadlessTree::inject(node, ev::LinkActivated{"https://example.org"});
    EXPECT_TRUE(routes.empty()) << "text the label shows never reaches routes";
    HeadlessTree::inject(node, ev::LinkActivated{"#guide"});
    EXPECT_THAT(routes, ::testing::ElementsAre("guide")) << "the label's own target reaches its text as a link";
    routes.clear();
    EXPECT_THAT(record->opened_urls, ::testing::ElementsAre("https://example.org"));

    tap(node);
    EXPECT_THAT(routes, ::testing::ElementsAre("guide"));

    HeadlessTree::inject(node, ev::TextSelectionChanged{4, 9});
    EXPECT_THAT(selections, ::testing::ElementsAre(LabelSelection{"the g", 4, 9}));
}

} // namespace
} // namespace kuv::testing
