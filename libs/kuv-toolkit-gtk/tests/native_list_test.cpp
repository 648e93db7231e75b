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
    struct Case {
        std::uint64_t row;
        bool animated;
    };
    for (const Case c : {Case{9000, false}, Case{120, false}, Case{9999, true}, Case{3000, true}, Case{0, false}}) {
        const std::uint64_t row = c.row;
        SCOPED_TRACE(row);
        kuv::tree::list_select_row(list, row, /*reveal*/ 1, /*animate*/ c.animated ? 1 : 0);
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

TEST_F(NativeList, VisibleRowsAreReportedAfterPaints) {
    KeyedList source(many_rows);
    auto driver = source.driver();
    driver->report_visible_range = true;
    std::vector<kuv::ev::VisibleRangeChanged> reports;
    const NodeId list = show_list(source, {}, driver);
    kuv::with_tree([&](kuv::Tree& t) {
        t.set_event_handler(list, std::make_shared<const kuv::EventHandler>([&](const kuv::Event& event) {
            if (const auto* report = event.get<kuv::ev::VisibleRangeChanged>()) reports.push_back(*report);
        }));
    });
    kuv::tree::list_select_row(list, 5000, 1);
    ASSERT_TRUE(run_until([&] { return !reports.empty() && reports.back().first <= 5000 && 5000 < reports.back().end; }));
    const auto& last = reports.back();
    EXPECT_LT(last.end - last.first, 20u) << "a page of 480 points";
    EXPECT_GT(last.distance_to_end, 100000.0) << "thousands of rows remain below";

    // The tree settles once the splice is in and its rows are reported.
    auto settled = [&] { return kuv::with_tree([&](kuv::Tree& t) { return t.transitions_settled(); }); };
    ASSERT_TRUE(run_until(settled));
    source.change(list, [&](std::vector<std::uint64_t>& keys) { keys.erase(keys.begin() + 4999); });
    EXPECT_FALSE(settled());
    EXPECT_TRUE(run_until(settled));
}

TEST_F(NativeList, SectionHeadersAreRowsThatCannotBeSelected) {
    KeyedList source(30);
    auto driver = source.driver();
    driver->sections = kuv::ListDriver::Sections{
        [](std::uint64_t row) { return row / 10; },
        [](std::uint64_t first_row, NodeId cell) {
            const kuv::Owner owner = kuv::create_owner();
            kuv::with_tree([&](kuv::Tree& t) {
                const NodeId label = t.create_node("kuv.label", kuv::AnyValue{}, nullptr, {}, true, false, owner);
                t.append_child(cell, label);
                t.set_input_value(label, "Section " + std::to_string(first_row / 10), 0);
            });
            return kuv::CellContent{owner, nullptr};
        }};
    const NodeId list = kuv::with_tree([&](kuv::Tree& t) {
        const NodeId made = t.create_node("kuv.list", kuv::AnyValue::make<kuv::ListProps>(kuv::ListProps{.selectable = true}),
                                          std::make_shared<kuv::gtk::testing::FillDelegate>(), {}, true, false, kuv::root_owner());
        t.append_child(root, made);
        t.layout_if_needed();
        return made;
    });
    kuv::tree::list_configure(list, driver);
    outer = widget_of(list);
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(run_until([&] { return snapshot().rows == 33 && !snapshot().bound.empty(); })) << "30 rows and 3 headers";
    ASSERT_TRUE(run_until([&] {
        for (const auto& row : snapshot().bound)
            if (row.position == 11) return cell_text(row.cell) == std::optional<std::string>("Section 1");
        return false;
    }));
    std::vector<kuv::Event> seen;
    kuv::with_tree([&](kuv::Tree& t) {
        t.set_event_handler(list, std::make_shared<const kuv::EventHandler>([&](const kuv::Event& event) { seen.push_back(event); }));
    });
    GtkSelectionModel* selection = gtk_list_view_get_model(kuv::gtk::lists::list_view_of(outer));

    gtk_selection_model_select_item(selection, 12, TRUE);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], kuv::Event(kuv::ev::Selected{10})) << "display position 12 is row 10";
    gtk_selection_model_select_item(selection, 11, TRUE);
    EXPECT_EQ(seen.size(), 1u) << "a header's selection is not reported";
    ASSERT_TRUE(run_until([&] { return gtk_selection_model_is_selected(selection, 12); })) << "and is put back";
    kuv::tree::list_select_row(list, 25);
    EXPECT_TRUE(gtk_selection_model_is_selected(selection, 28)) << "rows are selected at their display positions";
}

TEST_F(NativeList, LateWorkForAListThatIsGoneDoesNothing) {
    KeyedList source(500);
    const kuv::Owner list_owner = kuv::create_owner();
    const NodeId list = kuv::with_tree([&](kuv::Tree& t) {
        const NodeId made = t.create_node("kuv.list", kuv::AnyValue{}, std::make_shared<kuv::gtk::testing::FillDelegate>(),
                                          {}, true, false, list_owner);
        t.append_child(root, made);
        t.layout_if_needed();
        return made;
    });
    kuv::tree::list_configure(list, source.driver());
    outer = widget_of(list);
    gtk_window_present(GTK_WINDOW(window));
    settle(source);
    const std::size_t widgets_before = kuv::with_tree([&](kuv::Tree&) { return tree->widget_entries(); });

    // Edits queue a splice, then the list goes before it runs.
    std::mt19937_64 random(3);
    source.change(list, [&](auto&) { source.random_edit(random); });
    kuv::dispose_owner(list_owner);
    kuv::with_tree([&](kuv::Tree& t) { t.detach(list); });
    kuv::gtk::testing::run_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(kuv::with_tree([&](kuv::Tree& t) { return t.contains(list); }));
    EXPECT_TRUE(live_keys(list).empty());
    EXPECT_LT(kuv::with_tree([&](kuv::Tree&) { return tree->widget_entries(); }), widgets_before)
        << "the list's widgets and its cells' widgets are forgotten";
}

} // namespace
