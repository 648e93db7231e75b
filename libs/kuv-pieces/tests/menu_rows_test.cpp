/*
 * Mounts popup menus on a headless tree and checks the labels, ids, taps and placement of their
 * rows. The fixture renders a menu model into a popover inside a frame, which stands for the room
 * the menu has. Tests find rows by element id, read the label nested in them and inject taps. A
 * tap can do two things, run a registered handler and clear the popup signal that the fixture
 * shares with the popover, so tests look at both. Layout has to run before frames are read.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/pieces/cover.hpp>
#include <kuv/pieces/menu_rows.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

// Leaving `check` out is not the same as passing false: an item with false keeps two blanks where
// the mark would be, so its title lines up with checked ones, while an item without a state shows
// its bare title.
MenuItem row(std::string title, std::uint64_t action, std::optional<bool> check = std::nullopt) {
    MenuItem item;
    item.title = std::move(title);
    item.action = action;
    item.check_state = check;
    return item;
}

class MenuRowsTest : public CoreTest {
protected:
    // Mounts the popover inside a frame of the given size and lays it out.
    NodeId mount_menu(const MenuModel& entries, Size room, double x = 0, double y = 0) {
        // Mounting gives back the outermost node, which is the frame, so the popover is that
        // node's first child.
        const NodeId frame_node = with_owner(owner, [&] {
            return mount_piece(Piece<MenuPopover>(render_menu(entries, popup, x, y)) | frame(room.width, room.height), root);
        });
        tree::layout_if_needed();
        return *tree::first_child(frame_node);
    }

    // A missing id is reported as a non-fatal failure and the root is returned, so the caller goes
    // on with a valid node and later checks may fail as well.
    NodeId row_node(std::string_view id) {
        const auto node = tree::find_by_element_id(id);
        EXPECT_TRUE(node) << id;
        return node.value_or(root);
    }

    // The label inside a row: rows wrap it in padding and a fixed width,
    // enabled ones also in a tap surface.
    NodeId label_of(NodeId node) {
        while (headless->node(node)->kind != "kuv.label") node = *tree::first_child(node);
        // The descent follows first children and dereferences each one, so it needs a node that
        // has a label on that path.
        return node;
    }

    std::string text_of(NodeId node) { return headless->node_text(label_of(node)).value(); }

    void tap(NodeId node) { HeadlessTree::inject(node, Event(ev::Tap{})); }

    // Holds the id of the popup that is open, or nothing when none is. It starts as open, so a
    // test sees a close as a change to nullopt.
    PresentedSignal popup = create_signal(owner, std::optional<std::string>("menu"));
};

// Numbers are given in depth-first order to items alone: Done is 0, Inbox 1, Rename 2 and Later 3,
// while the separator and the submenu's title take none. Rename uses up number 2 although it is
// found under its own id.
TEST_F(MenuRowsTest, RowsShowCheckMarksAndAreNumberedDepthFirst) {
    const MenuModel entries{
        row("Done", 1, true),
        MenuSeparator{},
        Submenu{"Move", {row("Inbox", 2, false), [] {
                             MenuItem named = row("Rename", 3);
                             named.id = "rename";
                             return named;
                         }()},
                std::nullopt},
        row("Later", 4),
    };
    const NodeId popover = mount_menu(entries, {800, 600});
    EXPECT_EQ(text_of(row_node("kuv_menu_item:0")), "\u2713\u2002Done");
    EXPECT_EQ(text_of(row_node("kuv_menu_item:1")), "\u2002\u2002Inbox");
    EXPECT_EQ(text_of(row_node("rename")), "Rename");
    EXPECT_EQ(text_of(row_node("kuv_menu_item:3")), "Later") << "an item's own id still counts";
    EXPECT_FALSE(tree::find_by_element_id("kuv_menu_item:2"));

    struct Indent {
        std::string_view id;
        double leading;
    };
    // A submenu level moves the label 12 further in, from 12 to 24, while the row itself keeps the
    // full menu width.
    for (const Indent c : {Indent{"kuv_menu_item:0", 12}, Indent{"kuv_menu_item:1", 24}, Indent{"rename", 24}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(tree::frame(label_of(row_node(c.id)))->x, c.leading);
        EXPECT_EQ(tree::frame(row_node(c.id))->width, menu_row_width);
    }
    // The popover has two children: at 0 the surface that catches taps outside the card, at 1 the
    // card.
    const NodeId card = headless->node(popover)->children.at(1);
    EXPECT_EQ(tree::frame(card)->width, menu_row_width);
    // Rows: Done, separator, Move (title), Inbox, Rename, Later.
    const NodeId stack = *tree::first_child(*tree::first_child(card));  // inside the surface and the padding
    EXPECT_EQ(tree::child_count(stack), 6U);
    EXPECT_EQ(text_of(headless->node(stack)->children.at(2)), "Move");
}

TEST_F(MenuRowsTest, ATapOnAnEnabledRowClosesThePopupAndRunsItsAction) {
    std::vector<std::string> ran;
    // Registering returns the number that an item carries as its action. The third row below uses
    // 0, which stands for no action.
    const std::uint64_t archive = menu::register_handler([&] { ran.push_back("archive"); });
    const std::uint64_t disabled_action = menu::register_handler([&] { ran.push_back("disabled"); });
    MenuItem disabled = row("Delete", disabled_action);
    disabled.enabled = false;
    const NodeId popover = mount_menu({row("Archive", archive), disabled, row("No action", 0)}, {800, 600});

    for (const std::string_view id : {"kuv_menu_item:1", "kuv_menu_item:2"}) {
        SCOPED_TRACE(id);
        tap(row_node(id));
        EXPECT_EQ(popup.get_untracked(), "menu") << "disabled rows and rows without action do nothing";
    }
    EXPECT_TRUE(ran.empty());

    tap(row_node("kuv_menu_item:0"));
    EXPECT_EQ(popup.get_untracked(), std::nullopt);
    EXPECT_THAT(ran, ::testing::ElementsAre("archive"));

    // The tap before this cleared the signal, so it is set again to make the next close visible.
    // The popover's nodes are still mounted and can be tapped.
    popup.set("menu");
    tap(headless->node(popover)->children.at(0));
    EXPECT_EQ(popup.get_untracked(), std::nullopt) << "a tap outside the card closes the menu";
    EXPECT_THAT(ran, ::testing::ElementsAre("archive"));
}

TEST_F(MenuRowsTest, TheCardIsKeptInsideThePopover) {
    struct Case {
        Size room;
        ev::Point anchor;
        ev::Point placed;
    };
    // In a room of 400 x 300 the card, 220 wide and 120 high, can start at 400 - 220 = 180 and 300
    // - 120 = 180 at the furthest, so the anchor (350, 250) moves to (180, 180). A negative x is
    // raised to 0. In the room of 1 x 1, too small for the card, the anchor is kept as given.
    for (const Case c : {Case{{400, 300}, {350, 250}, {180, 180}}, Case{{400, 300}, {-10, 20}, {0, 20}},
                         Case{{1, 1}, {350, 250}, {350, 250}}}) {
        SCOPED_TRACE(::testing::PrintToString(c.anchor.x) + "," + ::testing::PrintToString(c.room.width));
        const NodeId popover = mount_menu({row("Only", 1)}, c.room, c.anchor.x, c.anchor.y);
        const NodeId card = headless->node(popover)->children.at(1);
        // A label 100 high: the card is 5 + 5 + 100 + 5 + 5 = 120 high.
        headless->set_natural_size(label_of(card), {100, 100});
        // The first layout ran before the label had its size of 100 x 100, so the old result is
        // dropped and the tree is laid out again.
        tree::invalidate_layout(root);
        tree::layout_if_needed();
        EXPECT_EQ(tree::frame(card)->height, 120);
        EXPECT_EQ(tree::frame(card)->x, c.placed.x);
        EXPECT_EQ(tree::frame(card)->y, c.placed.y);
        EXPECT_EQ(*tree::frame(headless->node(popover)->children.at(0)), (Rect{0, 0, c.room.width, c.room.height}));
        tree::detach(*headless->node(popover)->parent);  // the window lays out its first child only
    }
}

} // namespace
} // namespace kuv::testing
