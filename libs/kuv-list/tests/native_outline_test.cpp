/*
 * Drives a tree node through the headless backend and checks what its native side is given: the
 * visible rows, the cells built or rebound for them, the cell sizes and the driver's callbacks.
 * The fixture keeps the row tree in a map and answers the driver's questions from it. Tests fill
 * in the driver, call configure(), and then play the native outline's part by calling the
 * functions in sim().config. The built and rebound recorders tell a new cell from a reused one.
 */
#include <kuv/tree/testing/core_fixture.hpp>

#include <kuv/base/panic.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/list/native_outline.hpp>
#include <kuv/list/tree_ops.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <map>
#include <unordered_map>

namespace kuv::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Rows 1 (children 2 and 3, and 3 holds 4) and 5 at the top level; every
// cell holds one label 18 high and records what it shows.
class NativeOutlineTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        outline = create_child(root, "kuv.tree", AnyValue{});
        // Key 0 stands for the top level, so no row here may have the id 0. Indexing the map with
        // [] adds an empty entry for a row it lacks, which is how leaves such as 2 and 5 answer
        // with no children instead of throwing.
        driver->child_count = [this](std::optional<RowId> parent) { return children[parent.value_or(0)].size(); };
        driver->child_at = [this](std::optional<RowId> parent, std::uint64_t n) -> std::optional<RowId> {
            const auto& below = children[parent.value_or(0)];
            return n < below.size() ? std::optional(below[n]) : std::nullopt;
        };
        // Runs when a row first needs a cell. The returned CellRebind runs instead when a row that
        // already has one is shown again, so a row lands in built once and in rebound on later
        // showings.
        driver->row_builder = [this](RowId row, NodeId cell) {
            built.push_back(row);
            const NodeId label = create_child(cell, "kuv.label", AnyValue{});
            headless->set_natural_size(label, {100, 18});
            labels[row] = label;
            return CellContent{create_owner(), std::make_shared<const CellRebind>(
                                                   [this](std::uint64_t row) { rebound.push_back(row); })};
        };
    }
    void configure() { tree::outline_configure(outline, driver); }
    HeadlessTree::OutlineSim& sim() { return *headless->outline_sim(outline); }
    // Asks for a cell for each visible row, in display order, and returns those rows. That order
    // is also the order of new entries in built and rebound.
    std::vector<RowId> show_visible() {
        const auto rows = headless->visible_outline_rows(outline);
        for (RowId row : rows) sim().config.build_cell(row, widget());
        return rows;
    }

    NodeId outline;
    std::shared_ptr<OutlineDriver> driver = std::make_shared<OutlineDriver>();
    std::map<RowId, std::vector<RowId>> children{{0, {1, 5}}, {1, {2, 3}}, {3, {4}}};
    std::vector<RowId> built;
    std::vector<RowId> rebound;
    std::map<RowId, NodeId> labels;
};

TEST_F(NativeOutlineTest, ExpandedRowsShowTheirChildrenInBuiltCells) {
    configure();
    EXPECT_THAT(show_visible(), ElementsAre(1u, 5u));
    EXPECT_THAT(built, ElementsAre(1u, 5u));

    tree::set_tree_row_expanded(outline, 1, true);
    EXPECT_THAT(show_visible(), ElementsAre(1u, 2u, 3u, 5u));
    // The second showing covers 1, 2, 3 and 5. Rows 1 and 5 have cells from the first, so just 2
    // and 3 are added to built, while 1 and 5 go to rebound.
    EXPECT_THAT(built, ElementsAre(1u, 5u, 2u, 3u)) << "rows already shown are rebound, not rebuilt";
    EXPECT_THAT(rebound, ElementsAre(1u, 5u));

    tree::set_tree_row_expanded(outline, 3, true);
    EXPECT_THAT(show_visible(), ElementsAre(1u, 2u, 3u, 4u, 5u));
    tree::set_tree_row_expanded(outline, 1, false);
    // Reads the visible rows without asking for cells. Collapsing row 1 hides 2 and 3, and with
    // them row 4, although 3 itself was never collapsed.
    EXPECT_THAT(headless->visible_outline_rows(outline), ElementsAre(1u, 5u));
    EXPECT_THAT(built, ElementsAre(1u, 5u, 2u, 3u, 4u));
}

TEST_F(NativeOutlineTest, CellsAreCentredAndKeepTheirStoredSizes) {
    configure();
    show_visible();
    const auto& config = sim().config;
    const NodeId cell = sim().cells.at(1).node;
    EXPECT_EQ(headless->node(cell)->frame, (Rect{0, 0, 800, 18})) << "measured at the window's width";
    EXPECT_EQ(config.cached_cell_size(1, 0), 18);
    EXPECT_EQ(config.cached_cell_size(4, 0), 0) << "no cell";

    config.store_cell_sizes(1, 300, 50);
    EXPECT_EQ(config.cached_cell_size(1, 0), 50) << "a stored height holds over the content's";
    // The label keeps its natural 18 height and is centred vertically in the stored 50: (50 - 18)
    // / 2 = 16. Horizontally it stays at the left edge.
    EXPECT_EQ(headless->node(labels.at(1))->frame, (Rect{0, 16, 100, 18}));
    // Stores a width alone, so the height of 50 stored before must survive in the cell's frame.
    config.store_cell_size(1, 200);
    EXPECT_EQ(headless->node(cell)->frame, (Rect{0, 0, 200, 50}));
    config.refresh_cell(5);
    EXPECT_THAT(sim().refreshed, ElementsAre(5u));
}

TEST_F(NativeOutlineTest, TheTreePiecesCallbacksPassThrough) {
    std::vector<std::string> calls;
    driver->row_query = [&](RowId row, std::uint64_t a, std::uint64_t b) {
        calls.push_back(fmt::format("query {} {} {}", row, a, b));
        return AnyValue::make<int>(1);
    };
    driver->row_predicate = [&](RowId row) { return row == 3; };
    driver->row_list = [](RowId, std::uint64_t) { return std::vector<AnyValue>{}; };
    configure();
    const auto& config = sim().config;
    EXPECT_EQ(config.child_count(std::nullopt), 2u);
    // Row 1 has the children 2 and 3, so position 1 gives row 3 and position 2 is past the end.
    EXPECT_EQ(config.child_at(1, 1), std::optional<RowId>(3));
    EXPECT_EQ(config.child_at(1, 2), std::nullopt);
    EXPECT_EQ(*config.row_query(7, 8, 9).get<int>(), 1);
    EXPECT_TRUE(config.row_predicate(3));
    EXPECT_THAT(config.row_list(1, 0), IsEmpty());
    EXPECT_THAT(calls, ElementsAre("query 7 8 9"));
    EXPECT_FALSE(config.optional_record);
    EXPECT_FALSE(config.move_guard);
    EXPECT_FALSE(config.row_menu) << "rows have no menus";
    EXPECT_FALSE(config.multiple_selection);
    EXPECT_THROW(config.second_row_query(1, 0, 0), Panic) << "the driver has none";

    driver->row_menu = [](RowId row) {
        MenuItem rename;
        rename.title = fmt::format("Rename {}", row);
        return MenuModel{rename};
    };
    driver->multiple_selection = true;
    // Configures again so that the config takes in the menu and the selection mode added to the
    // driver. The checks below read it afresh through sim().
    configure();
    ASSERT_TRUE(sim().config.row_menu);
    EXPECT_EQ(sim().config.row_menu(4).at(0).item()->title, "Rename 4");
    EXPECT_TRUE(sim().config.multiple_selection);

    std::vector<RowId> moved;
    driver->move = OutlineDriver::Move{[](RowId row, std::optional<RowId> parent, std::uint64_t, std::uint64_t) {
                                           return parent == row;
                                       },
                                       [&](RowId row, std::optional<RowId>, std::uint64_t, std::uint64_t) {
                                           moved.push_back(row);
                                       }};
    configure();
    // The guard's answer comes through unchanged, and true means the move is refused: row 2 may
    // not go under itself.
    EXPECT_TRUE(sim().config.move_guard(2, 2, 0, 0));
    sim().config.move_handler(2, 1, 0, 0);
    EXPECT_THAT(moved, ElementsAre(2u));
}

TEST_F(NativeOutlineTest, NoCellsWithoutAConfiguredOutline) {
    configure();
    const NodeId other = create_child(root, "kuv.tree", AnyValue{});
    // The driver is the one already set up for outline, but this config is made for a node that
    // was never configured, so its build_cell must not reach the row builder.
    OutlineDriver::native_config(other, driver).build_cell(1, widget());
    EXPECT_THAT(built, IsEmpty());
}

} // namespace
} // namespace kuv::testing
