// Outline nodes over a real GtkListView and tree list model: expansion and
// selection stay in step with the framework both ways, and only the
// user's changes are reported.
#include "native_outline_fixture.hpp"

namespace {

using kuv::NodeId;
using kuv::RowId;
using kuv::gtk::testing::NativeOutline;
using kuv::gtk::testing::run_queued_steps;
using kuv::gtk::testing::run_until;

// The framework's side acts through `kuv::tree` and the user's side through the GTK rows
// themselves, which lets the test tell by `seen` which of the two gets reported.
TEST_F(NativeOutline, ExpansionStaysInStepBothWays) {
    const NodeId outline = show_outline();
    kuv::tree::set_tree_row_expanded(outline, 2, true);
    // Waits for the children of row 2 to appear; the positions used below count on this exact
    // list.
    ASSERT_TRUE(run_until([&] { return ids() == std::vector<RowId>{1, 2, 21, 22, 23, 3, 4, 5}; }));
    EXPECT_TRUE(seen.empty()) << "the framework's own expansion is not reported back";
    // Position 2 is row 21, the first child of row 2.
    EXPECT_FALSE(gtk_tree_list_row_is_expandable(row_at(2))) << "a row without children cannot be expanded";

    // The user opens row 4 (position 6) and closes row 2.
    gtk_tree_list_row_set_expanded(row_at(6), TRUE);
    // Row 2 is closed after row 4 is opened. Closing it first would take three rows out above row
    // 4 and move it from position 6 to position 3.
    gtk_tree_list_row_set_expanded(row_at(1), FALSE);
    // Read without waiting, since setting a row's expansion changes the tree list model within the
    // call.
    EXPECT_EQ(ids(), (std::vector<RowId>{1, 2, 3, 4, 41, 42, 43, 5}));
    EXPECT_EQ(seen, (std::vector<kuv::Event>{kuv::ev::TreeRowExpanded{4, true}, kuv::ev::TreeRowExpanded{2, false}}));

    // A reload keeps what the user opened.
    kuv::tree::outline_reload(outline);
    // Lets the work queued by the reload run; without it the checks below could pass on the list
    // as it was before.
    ASSERT_TRUE(run_queued_steps());
    EXPECT_EQ(ids(), (std::vector<RowId>{1, 2, 3, 4, 41, 42, 43, 5}));
    // Still the two events from the user's changes, so the reload reported no expansion of its
    // own.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(NativeOutline, SelectionStaysInStepBothWays) {
    const NodeId outline = show_outline();
    // Row 12 is a child of row 1, which is opened first so that 12 is among the shown rows.
    kuv::tree::set_tree_row_expanded(outline, 1, true);
    kuv::tree::outline_select_row(outline, 12);
    ASSERT_TRUE(run_until([&] { return kuv::gtk::lists::outline_selection(outer) == std::vector<RowId>{12}; }));
    EXPECT_TRUE(seen.empty());

    GtkSelectionModel* selection = gtk_list_view_get_model(kuv::gtk::lists::outline_list_view(outer));
    // TRUE drops the rest of the selection, so row 12 goes as row 3 comes in. The event is
    // expected as soon as the call returns, without running the loop.
    gtk_selection_model_select_item(selection, 5, TRUE);  // 1, 11, 12, 13, 2, 3
    ASSERT_EQ(seen.size(), 1u);
    // The event carries the selection as it now stands, just row 3, and not the difference from
    // before.
    EXPECT_EQ(seen[0], kuv::Event(kuv::ev::SelectionChanged{{3}}));

    // The framework's list of selected rows: one row at a time, the first shown.
    kuv::tree::outline_send_rows(outline, kuv::AnyValue::make<std::vector<RowId>>(std::vector<RowId>{13, 11}));
    // Row 11 wins over 13 by its place in the list, position 1 against position 3, although 13
    // comes first in the rows sent.
    ASSERT_TRUE(run_until([&] { return kuv::gtk::lists::outline_selection(outer) == std::vector<RowId>{11}; }));
    EXPECT_EQ(seen.size(), 1u) << "the framework's own selection is not reported back";
}

TEST_F(NativeOutline, AnOutlineOfSeveralSelectedRowsTakesTheFrameworksWholeList) {
    auto driver = kuv::gtk::testing::two_level_driver();
    // Set before `show_outline` configures the outline; the check on the model's type below shows
    // that this flag leads to a multi-selection model.
    driver->multiple_selection = true;
    const NodeId outline = show_outline(driver);
    EXPECT_TRUE(GTK_IS_MULTI_SELECTION(gtk_list_view_get_model(kuv::gtk::lists::outline_list_view(outer))));
    // Row 99 does not exist and is dropped without disturbing the others. The selection reads back
    // in list order, so {4, 2, 99} becomes {2, 4}.
    kuv::tree::outline_send_rows(outline, kuv::AnyValue::make<std::vector<RowId>>(std::vector<RowId>{4, 2, 99}));
    ASSERT_TRUE(run_until([&] { return kuv::gtk::lists::outline_selection(outer) == std::vector<RowId>{2, 4}; }));
    EXPECT_TRUE(seen.empty());

    // A reload keeps them.
    kuv::tree::outline_reload(outline);
    ASSERT_TRUE(run_queued_steps());
    // The reload must restore both rows, not just one of them.
    EXPECT_EQ(kuv::gtk::lists::outline_selection(outer), (std::vector<RowId>{2, 4}));
}

TEST_F(NativeOutline, RowCellsShowTheirRowsContent) {
    show_outline();
    GtkListView* view = kuv::gtk::lists::outline_list_view(outer);
    // Cells are filled while the loop runs, so the texts are gathered anew on each try until all
    // five are there.
    ASSERT_TRUE(run_until([&] {
        std::vector<std::string> texts;
        // Walks the widgets below the list view: each row widget's first child should be a tree
        // expander, and the expander's child is the cell. Widgets built otherwise are passed over.
        for (GtkWidget* row = gtk_widget_get_first_child(GTK_WIDGET(view)); row; row = gtk_widget_get_next_sibling(row)) {
            GtkWidget* expander = gtk_widget_get_first_child(row);
            if (!expander || !GTK_IS_TREE_EXPANDER(expander)) continue;
            GtkWidget* cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander));
            // A cell without text is left out and adds no empty string.
            if (auto text = cell_text(cell)) texts.push_back(*text);
        }
        // Sorted because the order of the list view's child widgets need not be the order of the
        // rows.
        std::ranges::sort(texts);
        return texts == std::vector<std::string>{"Row 1", "Row 2", "Row 3", "Row 4", "Row 5"};
    }));
}

// A fixed row height is each row's height whatever its content measures.
TEST_F(NativeOutline, AFixedRowHeightIsEveryRowsHeight) {
    auto driver = kuv::gtk::testing::two_level_driver();
    // Set before the outline is configured, so the rows are built with it.
    driver->fixed_row_height = 70;
    const NodeId outline = show_outline(driver);
    GtkListView* view = kuv::gtk::lists::outline_list_view(outer);
    auto cell_heights = [&] {
        std::vector<int> heights;
        for (GtkWidget* row = gtk_widget_get_first_child(GTK_WIDGET(view)); row; row = gtk_widget_get_next_sibling(row)) {
            GtkWidget* expander = gtk_widget_get_first_child(row);
            // Rows the list view keeps but has marked as not to be shown are skipped; their
            // heights say nothing about the rows on screen.
            if (!expander || !GTK_IS_TREE_EXPANDER(expander) || !gtk_widget_get_child_visible(row)) continue;
            // The cell is measured, not the row around it, whose own height may include the
            // theme's padding. Cells without text do not count.
            if (GtkWidget* cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander)); cell && cell_text(cell))
                heights.push_back(gtk_widget_get_height(cell));
        }
        return heights;
    };
    // The parentheses make a vector of five elements of 70, one for each top row. The message is
    // built after a failed wait and gives -1 when no cell was found.
    ASSERT_TRUE(run_until([&] { return cell_heights() == std::vector<int>(5, 70); }))
        << "the first row's cell is " << (cell_heights().empty() ? -1 : cell_heights().front()) << " tall";
    // The height the tree answers for row 1 must agree with what the widgets were given.
    EXPECT_EQ(kuv::with_tree([&](kuv::ListTree& t) { return t.outline_row_height(outline, 1); }), 70);
}

// A sign is accepted if it is a plus with digits after it; empty text and trailing letters give no
// id. The last case is 2 to the power of 64, one more than an unsigned 64-bit number can hold, and
// must give no id instead of wrapping to 0.
TEST(OutlineRowIds, ReadDecimalTextWithAnOptionalPlus) {
    const std::vector<std::pair<std::string, std::optional<RowId>>> cases{
        {"12", 12}, {"+12", 12}, {"0", 0}, {"-3", std::nullopt}, {"+", std::nullopt},
        {"", std::nullopt}, {"1a", std::nullopt}, {"18446744073709551616", std::nullopt},
    };
    for (const auto& [text, id] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(kuv::gtk::lists::row_id_of(text), id);
    }
}

} // namespace
