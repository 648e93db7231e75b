/*
 * Calls the operations that delete, reorder, swipe and move rows of a node, and checks the refusal
 * messages, the handlers run and the reloads. Requests on list rows are checked in order: the node
 * is a list, the driver offers the operation, the index is in range, and then the guard or the
 * swipe offer agrees. The handler runs after those checks pass. The driver stays shared with the
 * node, so a test can add a callback after configure() and the next request sees it.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/list_ops.hpp>
#include <kuv/list/outline_driver.hpp>
#include <kuv/list/tree_ops.hpp>

#include <gtest/gtest.h>

namespace kuv::testing {
namespace {

// A list of rows 0..n-1 whose guards and handlers record their calls.
class ScriptedRowsTest : public CoreTest {
protected:
    std::shared_ptr<ListDriver> make_driver() {
        auto driver = std::make_shared<ListDriver>();
        driver->row_count = [this] { return count; };
        // Keys are offset from the row numbers, so a key used in place of a row would be out of
        // range.
        driver->row_key = [](std::uint64_t row) { return row + 100; };
        return driver;
    }
    void configure(const std::shared_ptr<ListDriver>& driver) {
        // Makes a new list node on each call, so the reload count starts again when a test
        // configures more than once.
        list = create_child(root, "kuv.list", AnyValue{});
        tree::list_configure(list, driver);
    }
    void add_reorder(ListDriver& driver) {
        // The guard doesn't answer yes or no but names the row to land on, taken from target. A
        // negative answer refuses the move.
        driver.reorder = ListDriver::Reorder{[this](std::uint64_t from, std::uint64_t to) {
                                                 asked.emplace_back(from, to);
                                                 return target;
                                             },
                                             [this](std::uint64_t from, std::uint64_t to) {
                                                 moves.emplace_back(from, to);
                                             }};
    }
    std::size_t reloads() { return headless->list_sim(list)->reloads; }

    NodeId list;
    std::uint64_t count = 4;
    std::int64_t target = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> moves;
};

TEST_F(ScriptedRowsTest, DeleteChecksInOrder) {
    const NodeId button = create_child(root, "kuv.button", AnyValue{});
    EXPECT_EQ(list_delete_row(button, 0).error(), "no list at this node");
    auto driver = make_driver();
    configure(driver);
    // Row 99 is also out of range, but the missing deletion is reported first.
    EXPECT_EQ(list_delete_row(list, 99).error(), "list is not deletable") << "existence before bounds";
    std::vector<std::uint64_t> deleted;
    driver->deletion = ListDriver::Deletion{[](std::uint64_t row) { return row != 2; },
                                            [&](std::uint64_t row) { deleted.push_back(row); }};
    // Four rows are numbered 0 to 3, so 4 is the first index refused.
    EXPECT_EQ(list_delete_row(list, 4).error(), "row index out of bounds");
    EXPECT_EQ(list_delete_row(list, 2).error(), "delete denied by the guard");
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(reloads(), 0u);
    EXPECT_TRUE(list_delete_row(list, 1).has_value());
    EXPECT_EQ(deleted, std::vector<std::uint64_t>{1});
    // The two refusals caused no reload; the one accepted delete causes exactly one.
    EXPECT_EQ(reloads(), 1u);
}

TEST_F(ScriptedRowsTest, ReorderRefusals) {
    auto driver = make_driver();
    configure(driver);
    EXPECT_EQ(list_reorder_row(list, 0, 1).error(), "list is not reorderable");
    add_reorder(*driver);
    EXPECT_EQ(list_reorder_row(list, 0, 4).error(), "row index out of bounds");
    target = -1;
    EXPECT_EQ(list_reorder_row(list, 0, 1).error(), "reorder denied by the guard");
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(reloads(), 0u);
}

// In place: no move but a reload; past the end: clamped to the last row.
TEST_F(ScriptedRowsTest, ReorderAnswers) {
    struct Case {
        std::uint64_t from;
        std::int64_t target;
        std::uint64_t landed;
        bool moved;
    };
    // In the first case the guard answers with the row's own place, 2, so the move handler is not
    // called. In the second it answers 40, which becomes 3, the last of four rows. Both reload
    // once.
    for (const Case c : {Case{2, 2, 2, false}, Case{0, 40, 3, true}}) {
        SCOPED_TRACE(c.target);
        auto driver = make_driver();
        add_reorder(*driver);
        configure(driver);
        moves.clear();
        target = c.target;
        EXPECT_EQ(list_reorder_row(list, c.from, 1).value(), c.landed);
        EXPECT_EQ(moves.size(), c.moved ? 1u : 0u);
        EXPECT_EQ(reloads(), 1u);
    }
}

TEST_F(ScriptedRowsTest, SectionedReorderIsHeldInTheRowsSection) {
    // Section A: rows 0, 1; section B: rows 2, 3.
    auto driver = make_driver();
    add_reorder(*driver);
    driver->sections = ListDriver::Sections{[](std::uint64_t row) { return row < 2 ? 'A' : 'B'; }, {}};
    configure(driver);
    target = 3;
    // The section is enforced twice. The requested target 3 becomes 1 before the guard is asked,
    // and the guard's own answer, 3, is then refused because it lies in section B.
    EXPECT_EQ(list_reorder_row(list, 0, 3).error(), "reorder would leave the row's section");
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}}))
        << "the target is pulled to the end of the row's own section first";
    target = 1;
    // With an answer inside section A the same request succeeds, and the handler gets the landing
    // row 1 rather than the 3 first asked for.
    EXPECT_EQ(list_reorder_row(list, 0, 3).value(), 1u);
    EXPECT_EQ(moves, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}}));
}

TEST_F(ScriptedRowsTest, AReorderHookAnswersForTheNode) {
    configure(make_driver());
    // The driver offers no reordering, so the hook's message shows that it is asked ahead of the
    // driver's own checks. Once forget_row_guards has dropped it, the driver's refusal comes back.
    list::register_reorder_hook(list, std::make_shared<const list::ReorderHook>(
                                          [](std::uint64_t, std::uint64_t) -> std::expected<std::uint64_t, std::string> {
                                              return std::unexpected(std::string("hook says no"));
                                          }));
    EXPECT_EQ(list_reorder_row(list, 0, 1).error(), "hook says no");
    list::forget_row_guards(list);
    EXPECT_EQ(list_reorder_row(list, 0, 1).error(), "list is not reorderable");
}

TEST_F(ScriptedRowsTest, SwipeActions) {
    auto driver = make_driver();
    configure(driver);
    EXPECT_EQ(list_press_swipe_action(list, 0, SwipeEdge::Trailing, 0, std::nullopt).error(),
              "list has no swipe actions");
    std::vector<std::uint64_t> pressed;
    // Offers the same two actions on both edges, and records just the index of the action pressed.
    driver->swipe = ListDriver::Swipe{
        [](std::uint64_t, SwipeEdge) { return std::vector<SwipeAction>{{"archive", {}}, {"delete", {}}}; },
        [&](std::uint64_t, SwipeEdge, std::uint64_t action) { pressed.push_back(action); }};
    EXPECT_EQ(list_press_swipe_action(list, 4, SwipeEdge::Trailing, 0, std::nullopt).error(),
              "row index out of bounds");
    EXPECT_EQ(list_press_swipe_action(list, 0, SwipeEdge::Trailing, 2, std::nullopt).error(),
              "no such action in this row's offer");
    // The last argument is the title the caller expects at that index. It guards against an offer
    // that has changed since the caller looked; with no value the index alone decides.
    EXPECT_EQ(list_press_swipe_action(list, 0, SwipeEdge::Trailing, 1, "archive").error(),
              "the offer holds delete, expected archive — not pressed");
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(list_press_swipe_action(list, 0, SwipeEdge::Trailing, 1, "delete").value(), "delete");
    // A press answers with the title of the action it ran, so a caller that gave no expected title
    // still learns which one it was.
    EXPECT_EQ(list_press_swipe_action(list, 0, SwipeEdge::Leading, 0, std::nullopt).value(), "archive");
    EXPECT_EQ(pressed, (std::vector<std::uint64_t>{1, 0}));
    EXPECT_EQ(reloads(), 0u);
}

TEST_F(ScriptedRowsTest, OutlineMovesAskTheGuard) {
    configure(make_driver());
    EXPECT_EQ(outline_move_row(list, 1, std::nullopt, 0, 0).error(), "no tree at this node");
    const NodeId outline = create_child(root, "kuv.tree", AnyValue{});
    auto driver = std::make_shared<OutlineDriver>();
    tree::outline_configure(outline, driver);
    EXPECT_EQ(outline_move_row(outline, 1, std::nullopt, 0, 0).error(), "tree is not movable");
    std::vector<RowId> moved;
    // Refuses moving a row under itself.
    driver->move = OutlineDriver::Move{
        [](RowId row, std::optional<RowId> parent, std::uint64_t, std::uint64_t) { return parent == row; },
        [&](RowId row, std::optional<RowId>, std::uint64_t, std::uint64_t) { moved.push_back(row); }};
    // This guard returns true to refuse, the reverse of the deletion guard above. Row 5 under
    // parent 5 gives true and is denied; under parent 6 it gives false, and the handler runs.
    EXPECT_EQ(outline_move_row(outline, 5, 5, 0, 0).error(), "move denied by the guard");
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(outline_move_row(outline, 5, 6, 0, 0).has_value());
    EXPECT_EQ(moved, std::vector<RowId>{5});
}

} // namespace
} // namespace kuv::testing
