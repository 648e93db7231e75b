/*
 * Checks a context menu along both ways it can open: as a native model built through the provider
 * at the node, and as rows in a popup cover opened by an injected request. The fixture's builder
 * notes where it was asked and makes one command per current title, and a command that runs notes
 * its title. Several tests hold to one rule: a new menu ends the action handlers of the one
 * before.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/menu/menu_tree.hpp>
#include <kuv/pieces/context_menu.hpp>
#include <kuv/pieces/cover.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

std::vector<std::uint64_t> actions_of(const MenuModel& model) { return menu::collect_actions(model); }

class ContextMenuTest : public CoreTest {
protected:
    // The items are made anew at each request, so a test can change titles between two requests.
    NodeId mount_with_menu() {
        return with_owner(owner, [&] {
            return mount_piece(label("task") | context_menu([this](double x, double y) {
                                   asked_at.push_back({x, y});
                                   std::vector<PieceMenuItem> items;
                                   for (const std::string& title : titles) {
                                       // The action keeps its own copy of the title, because
                                       // titles may be cleared while the row is still on screen.
                                       items.push_back(PieceMenuItem::command(title, [this, title] { chosen.push_back(title); }));
                                   }
                                   return items;
                               }),
                               root);
        });
    }

    // What the toolkit does for its native menu.
    MenuModel native_menu(NodeId node, ev::Point at = {}) {
        // Only for a node that carries a menu, since the provider is used without a check.
        const auto builder = with_tree([&](MenuTree& tree) { return tree.menu_provider_at(node); });
        return (*builder)(at);
    }

    void request(NodeId node, ev::Point at, ev::Point anchor) {
        HeadlessTree::inject(node, Event(ev::ContextMenuRequested{at, anchor}));
    }

    // The cover of the popup, once mounted: in the host, after the piece.
    std::optional<NodeId> popup_cover(NodeId node) {
        const auto host = headless->node(node)->parent;
        const auto& children = headless->node(*host)->children;
        // With fewer than two children no request has mounted a popup yet. The cover is one level
        // below the popup's node.
        if (children.size() < 2) return std::nullopt;
        return tree::first_child(children[1]);
    }

    std::vector<std::string> titles{"Archive", "Delete"};
    std::vector<ev::Point> asked_at;
    std::vector<std::string> chosen;
};

TEST_F(ContextMenuTest, ARequestOpensTheMenuRowsOnACoverAndARowRunsItsAction) {
    const NodeId node = mount_with_menu();
    EXPECT_EQ(headless->node(node)->kind, "kuv.label") << "the piece's own node stands for it";
    EXPECT_FALSE(popup_cover(node)) << "nothing is mounted before the first request";

    request(node, {10, 20}, {30, 40});
    EXPECT_THAT(asked_at, ::testing::ElementsAre(ev::Point{10, 20}));
    const auto cover = popup_cover(node);
    ASSERT_TRUE(cover);
    EXPECT_EQ(headless->node(*cover)->kind, "kuv.cover");
    // Row ids count from 0, so this is the second title, "Delete".
    const auto row = tree::find_by_element_id("kuv_menu_item:1");
    ASSERT_TRUE(row);

    HeadlessTree::inject(*row, Event(ev::Tap{}));
    EXPECT_THAT(chosen, ::testing::ElementsAre("Delete"));
    // Closing shows up as a Hide sent to this cover. The record also holds modifiers for other
    // nodes and of other types, for which get answers null. The word template is needed because
    // the type of sent is deduced.
    const bool hidden = std::ranges::any_of(record->modifiers, [&](const auto& sent) {
        const auto* update = sent.second.template get<CoverUpdate>();
        return sent.first == *cover && update && std::holds_alternative<cover_update::Hide>(*update);
    });
    EXPECT_TRUE(hidden) << "choosing a row closes the menu";
}

TEST_F(ContextMenuTest, ThePieceFillsItsHostAndThePopupTakesNoRoom) {
    const NodeId outer = with_owner(owner, [&] {
        return mount_piece(label("task") | context_menu([](double, double) {
                               return std::vector{PieceMenuItem::command("Delete", [] {})};
                           }) | frame(100, 40),
                           root);
    });
    // From the outside in: the frame, the host, and in the host the piece followed by its popup.
    const NodeId host = *tree::first_child(outer);
    const NodeId node = *tree::first_child(host);
    request(node, {0, 0}, {0, 0});
    ASSERT_TRUE(popup_cover(node));
    headless->set_natural_size(node, {50, 20});
    tree::relayout();
    // The piece takes the host's 100 by 40, not its natural 50 by 20, although the popup is
    // mounted beside it.
    EXPECT_EQ(*tree::frame(node), (Rect{0, 0, 100, 40}));
    EXPECT_EQ(*tree::frame(headless->node(host)->children[1]), Rect{});
}

TEST_F(ContextMenuTest, EachRequestEndsThePreviousMenusHandlers) {
    const NodeId node = mount_with_menu();
    // The first menu comes by the native way and the second by a request, which shows that the two
    // share one set of live handlers.
    const MenuModel first = native_menu(node);
    ASSERT_EQ(first.size(), 2U);
    request(node, {0, 0}, {0, 0});
    for (const std::uint64_t id : actions_of(first)) EXPECT_EQ(menu::action_handler(id), nullptr);

    // An empty menu opens nothing, but the shown menu's actions end too.
    const auto row = tree::find_by_element_id("kuv_menu_item:0");
    ASSERT_TRUE(row);
    // The builder now answers no items. The row was looked up beforehand, so it can still be
    // tapped, but its action must be gone.
    titles.clear();
    request(node, {0, 0}, {0, 0});
    HeadlessTree::inject(*row, Event(ev::Tap{}));
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ContextMenuTest, AThousandRequestsLeaveOnlyTheLastMenusHandlers) {
    const NodeId node = mount_with_menu();
    std::vector<std::uint64_t> all;
    MenuModel last;
    // Each round adds two ids, 2000 in the end, and the ids of ended menus stay in the list so
    // that they can be asked about.
    for (int i = 0; i < 1000; ++i) {
        last = native_menu(node);
        std::ranges::copy(actions_of(last), std::back_inserter(all));
    }
    const auto live = std::ranges::count_if(all, [](std::uint64_t id) { return menu::action_handler(id) != nullptr; });
    EXPECT_EQ(live, 2);
    for (const std::uint64_t id : actions_of(last)) EXPECT_NE(menu::action_handler(id), nullptr);

    // Disposing the owner ends the last menu's handlers as well. The fixture then gets a fresh
    // owner in place of the dead one.
    dispose_owner(owner);
    for (const std::uint64_t id : actions_of(last)) EXPECT_EQ(menu::action_handler(id), nullptr);
    owner = create_owner();
}

// A piece of another program whose node carries the flag that a wrapper
// around it takes over.
struct FlaggedLabel {
    NodeId mount(NodeId parent) && {
        LayoutTraits traits;
        traits.tree_bytes[LayoutTraits::wrapped_flag] = 7;
        return create_child(parent, "kuv.label", AnyValue{}, traits);
    }
};

TEST_F(ContextMenuTest, TheHostTakesTheFlagOfThePieceItHolds) {
    const NodeId node = with_owner(owner, [&] {
        // The menu is not opened in this test, so a builder without items is enough; the flag
        // moves at mount.
        return mount_piece(Piece<FlaggedLabel>({}) | context_menu([](double, double) { return std::vector<PieceMenuItem>{}; }),
                           root);
    });
    const auto host = headless->node(node)->parent;
    ASSERT_TRUE(host);
    // The host is the node that the parent sees, so the flag set on the label has to be found
    // there.
    EXPECT_EQ(headless->node(*host)->traits.tree_bytes[LayoutTraits::wrapped_flag], 7);
}

} // namespace
} // namespace kuv::testing
