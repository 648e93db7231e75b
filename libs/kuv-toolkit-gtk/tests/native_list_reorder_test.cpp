// Reordering rows by drag through the real drag source and drop target
// handlers: the list's guard picks where a row lands or refuses the drop.
#include "list_drops.hpp"
#include "native_list_fixture.hpp"

namespace {

using kuv::NodeId;
using kuv::gtk::testing::KeyedList;
using kuv::gtk::testing::NativeListTest;
using kuv::gtk::testing::run_until;

class NativeListReorder : public NativeListTest {
protected:
    NodeId show() {
        auto driver = source.driver();
        driver->reorder = kuv::ListDriver::Reorder{
            // Nothing goes above the first row.
            [](std::uint64_t, std::uint64_t proposed) -> std::int64_t {
                return proposed == 0 ? -1 : static_cast<std::int64_t>(proposed);
            },
            [this](std::uint64_t from, std::uint64_t to) {
                moves.emplace_back(from, to);
                auto& keys = source.unsent_keys();
                const std::uint64_t moved = keys[from];
                keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(from));
                keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(to), moved);
            }};
        return show_list(source, kuv::ListProps{.reorderable = true}, driver);
    }

    GtkWidget* cell_at(std::uint64_t position) {
        for (const auto& row : snapshot().bound)
            if (row.position == position) return row.cell;
        return nullptr;
    }
    // Starts a drag on the row and drops it in the middle of another.
    gboolean drag(std::uint64_t from, std::uint64_t onto) {
        EXPECT_TRUE(run_until([&] { return cell_at(onto) && gtk_widget_get_height(cell_at(onto)) > 0; }));
        return kuv::gtk::testing::drop_row_onto(outer, cell_at(from), from, cell_at(onto));
    }

    KeyedList source{30};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> moves;
};

TEST_F(NativeListReorder, ADroppedRowMovesWhereTheGuardLetsIt) {
    show();
    EXPECT_TRUE(drag(3, 1));
    EXPECT_EQ(moves, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 1}}));
    EXPECT_EQ(source.keys()[1], 4u);
    settle(source);
}

TEST_F(NativeListReorder, ARefusedDropMovesNothing) {
    show();
    EXPECT_FALSE(drag(3, 0)) << "the guard refuses the first row";
    EXPECT_TRUE(drag(2, 2)) << "a row dropped on itself is accepted";
    EXPECT_TRUE(moves.empty());
    settle(source);
    EXPECT_EQ(KeyedList::row_text(source.keys()[3]), "Row 4");
}

// GTK keeps rows bound well beyond the visible ones; the content of those
// far away goes with their nodes, while their cells stay bound where they
// are. Such a row, back in view, is dragged from where it stands.
TEST_F(NativeListReorder, ARowWhoseContentWentWhileFarAwayIsDraggedOnceBack) {
    source = KeyedList{150};
    show();
    GtkWidget* cell = cell_at(3);
    ASSERT_NE(cell, nullptr);
    kuv::gtk::lists::scroll_to_row(outer, 70, kuv::gtk::lists::RowAlignment::Start, false);
    ASSERT_TRUE(run_until([&] { return cell_at(3) == cell && !cell_text(cell).has_value(); }))
        << "the row's content went while GTK kept its cell bound";
    kuv::gtk::lists::scroll_to_row(outer, 0, kuv::gtk::lists::RowAlignment::Start, false);
    ASSERT_TRUE(run_until([&] { return cell_at(3) == cell && cell_text(cell).has_value(); }));
    EXPECT_TRUE(drag(3, 1));
    EXPECT_EQ(moves, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 1}}));
    settle(source);
}

} // namespace
