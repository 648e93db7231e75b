// List nodes over a real GtkListView: rows follow the source through idle
// splices, selection goes both ways, scrolling brings rows into view, and
// only the rows GTK shows have live cells.
#include "native_list_fixture.hpp"

#include <kuv/list/list_tree.hpp>

#include <random>
#include <set>

namespace {

using kuv::NodeId;
using kuv::gtk::testing::KeyedList;
using kuv::gtk::testing::NativeListTest;
using kuv::gtk::testing::run_until;

constexpr std::uint64_t many_rows = 10000;

class NativeList : public NativeListTest {
protected:
    std::vector<std::uint64_t> live_keys(NodeId list) {
        return kuv::with_tree([&](kuv::ListTree& t) { return t.list_live_row_keys(list); });
    }
};

TEST_F(NativeList, RandomSourceEditsLeaveTheNativeRowsEqualToTheSource) {
    KeyedList source(many_rows);
    const NodeId list = show_list(source);
    std::mt19937_64 random(27);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t splices_before = snapshot().splices;
        const auto update = source.change(list, [&](auto&) {
            for (int edit = 0; edit < 8; ++edit) source.random_edit(random);
        });
        EXPECT_EQ(update.code, kuv::RowUpdate::Spliced);
        settle(source);
        EXPECT_EQ(snapshot().splices, splices_before + 1) << "one splice per batch of edits";
    }
    // Edits at the top, where the rows are shown.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        source.change(list, [&](std::vector<std::uint64_t>& keys) {
            keys.insert(keys.begin(), source.new_key());
            keys.erase(keys.begin() + 3);
            std::swap(keys[1], keys[5]);
        });
        settle(source);
    }
}

TEST_F(NativeList, DeltasThatDoNotFitTheRowsShownReload) {
    KeyedList source(40);
    const NodeId list = show_list(source);
    kuv::log::Capture warnings;
    // The source grew by one, the delta claims a row past the end.
    source.unsent_keys().push_back(source.new_key());
    kuv::tree::list_apply_rows(list, {kuv::Splice{kuv::SpliceKind::Insert, 45, 0}});
    settle(source);
    EXPECT_EQ(snapshot().rows, 41u);
    EXPECT_EQ(warnings.messages("kuv_toolkit_gtk"),
              std::vector<std::string>{"list splice of 1 deltas does not fit the 40 rows shown (source has 41): reloading"});
}

TEST_F(NativeList, SelectionGoesBothWaysWithoutEchoes) {
    KeyedList source(200);
    const NodeId list = show_list(source, kuv::ListProps{.selectable = true});
    std::vector<kuv::Event> seen;
    kuv::with_tree([&](kuv::Tree& t) {
        t.set_event_handler(list, std::make_shared<const kuv::EventHandler>([&](const kuv::Event& event) { seen.push_back(event); }));
    });
    auto* view = GTK_LIST_VIEW(kuv::gtk::lists::list_view_of(outer));
    GtkSelectionModel* selection = gtk_list_view_get_model(view);

    kuv::tree::list_select_row(list, 7);
    EXPECT_TRUE(gtk_selection_model_is_selected(selection, 7));
    EXPECT_TRUE(seen.empty()) << "the framework's own selection is not reported back";
    kuv::tree::list_select_row(list, 100000);
    EXPECT_TRUE(gtk_selection_model_is_selected(selection, 199)) << "an index past the end selects the last row";

    gtk_selection_model_select_item(selection, 3, TRUE);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], kuv::Event(kuv::ev::Selected{3}));
    gtk_selection_model_unselect_item(selection, 3);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], kuv::Event(kuv::ev::Selected{-1}));

    // A splice above the selected row carries the selection along.
    kuv::tree::list_select_row(list, 10);
    source.change(list, [&](std::vector<std::uint64_t>& keys) { keys.insert(keys.begin(), source.new_key()); });
    settle(source);
    EXPECT_TRUE(gtk_selection_model_is_selected(selection, 11));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(NativeList, ScrollingToARowMakesItVisible) {
    KeyedList source(many_rows);
    const NodeId list = show_list(source);
    for (const std::uint64_t row : {9000u, 120u, 9999u, 0u}) {
        SCOPED_TRACE(row);
        kuv::tree::list_select_row(list, row, /*reveal*/ 1);
        ASSERT_TRUE(run_until([&] { return row_in_view(row); }));
        settle(source);
    }
}

TEST_F(NativeList, OnlyRowsNearTheVisibleOnesHaveLiveCells) {
    KeyedList source(many_rows);
    const NodeId list = show_list(source);
    // GTK binds a pool of rows far larger than a page; content is built for
    // the rows within a page of the visible ones.
    auto check = [&](std::uint64_t top) {
        ASSERT_TRUE(run_until([&] {
            const auto live = live_keys(list);
            return !live.empty() && live.size() < 60;
        }));
        const auto shown = snapshot();
        std::set<std::uint64_t> bound_keys;
        for (const auto& row : shown.bound) bound_keys.insert(source.keys()[row.position]);
        EXPECT_GT(bound_keys.size(), 60u) << "the pool itself is larger";
        for (const std::uint64_t key : live_keys(list)) {
            EXPECT_TRUE(bound_keys.contains(key)) << key;
            EXPECT_LT(key > top + 1 ? key - (top + 1) : (top + 1) - key, 40u) << key;
        }
        const auto live = live_keys(list);
        for (std::uint64_t row = top; row < top + 5; ++row) {
            if (row_in_view(row)) {
                EXPECT_NE(std::ranges::find(live, source.keys()[row]), live.end()) << row;
            }
        }
    };
    check(0);
    kuv::tree::list_select_row(list, 5000, 1);
    ASSERT_TRUE(run_until([&] { return row_in_view(5000); }));
    settle(source);
    check(4995);
}

} // namespace
