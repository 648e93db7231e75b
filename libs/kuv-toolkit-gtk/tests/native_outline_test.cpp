// Outline nodes over a real GtkListView and tree list model: expansion and
// selection stay in step with the framework both ways, and only the
// user's changes are reported.
#include "lists/outline_view.hpp"
#include "native_list_fixture.hpp"

#include <kuv/list/outline_driver.hpp>

namespace {

using kuv::NodeId;
using kuv::RowId;
using kuv::gtk::lists::OutlineRow;
using kuv::gtk::testing::KeyedList;
using kuv::gtk::testing::NativeListTest;
using kuv::gtk::testing::run_for;
using kuv::gtk::testing::run_until;

// Rows 1 to 5 at the top; each has the children 10 x id + 1 to 3, which have none.
std::shared_ptr<kuv::OutlineDriver> two_level_driver() {
    auto driver = std::make_shared<kuv::OutlineDriver>();
    driver->child_count = [](std::optional<RowId> parent) -> std::uint64_t { return !parent ? 5 : *parent < 10 ? 3 : 0; };
    driver->child_at = [](std::optional<RowId> parent, std::uint64_t n) -> std::optional<RowId> {
        return parent ? *parent * 10 + n + 1 : n + 1;
    };
    driver->row_builder = [](RowId row, NodeId cell) {
        const kuv::Owner owner = kuv::create_owner();
        kuv::with_tree([&](kuv::Tree& tree) {
            const NodeId label = tree.create_node("kuv.label", kuv::AnyValue{}, nullptr, {}, true, false, owner);
            tree.append_child(cell, label);
            tree.set_input_value(label, KeyedList::row_text(row), 0);
        });
        return kuv::CellContent{owner, nullptr};
    };
    return driver;
}

class NativeOutline : public NativeListTest {
protected:
    NodeId show_outline() {
        const NodeId outline = kuv::with_tree([&](kuv::Tree& t) {
            const NodeId made = t.create_node("kuv.tree", kuv::AnyValue{}, std::make_shared<kuv::gtk::testing::FillDelegate>(),
                                              {}, true, false, kuv::root_owner());
            t.append_child(root, made);
            t.layout_if_needed();
            t.set_event_handler(made, std::make_shared<const kuv::EventHandler>([this](const kuv::Event& event) {
                seen.push_back(event);
            }));
            return made;
        });
        kuv::tree::outline_configure(outline, two_level_driver());
        outer = widget_of(outline);
        gtk_window_present(GTK_WINDOW(window));
        EXPECT_TRUE(run_until([&] { return ids() == std::vector<RowId>{1, 2, 3, 4, 5}; }));
        return outline;
    }

    std::vector<RowId> ids() {
        std::vector<RowId> shown;
        for (const OutlineRow& row : kuv::gtk::lists::outline_rows(outer)) shown.push_back(row.id);
        return shown;
    }

    // The model row at a position, as the user's clicks reach it.
    GtkTreeListRow* row_at(guint position) {
        GListModel* model = G_LIST_MODEL(gtk_list_view_get_model(kuv::gtk::lists::outline_list_view(outer)));
        auto* row = static_cast<GtkTreeListRow*>(g_list_model_get_item(model, position));
        g_object_unref(row);
        return row;
    }

    std::vector<kuv::Event> seen;
};

TEST_F(NativeOutline, ExpansionStaysInStepBothWays) {
    const NodeId outline = show_outline();
    kuv::tree::set_tree_row_expanded(outline, 2, true);
    ASSERT_TRUE(run_until([&] { return ids() == std::vector<RowId>{1, 2, 21, 22, 23, 3, 4, 5}; }));
    EXPECT_TRUE(seen.empty()) << "the framework's own expansion is not reported back";
    EXPECT_FALSE(gtk_tree_list_row_is_expandable(row_at(2))) << "a row without children cannot be expanded";

    // The user opens row 4 (position 6) and closes row 2.
    gtk_tree_list_row_set_expanded(row_at(6), TRUE);
    gtk_tree_list_row_set_expanded(row_at(1), FALSE);
    EXPECT_EQ(ids(), (std::vector<RowId>{1, 2, 3, 4, 41, 42, 43, 5}));
    EXPECT_EQ(seen, (std::vector<kuv::Event>{kuv::ev::TreeRowExpanded{4, true}, kuv::ev::TreeRowExpanded{2, false}}));

    // A reload keeps what the user opened.
    kuv::tree::outline_reload(outline);
    run_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ids(), (std::vector<RowId>{1, 2, 3, 4, 41, 42, 43, 5}));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(NativeOutline, SelectionStaysInStepBothWays) {
    const NodeId outline = show_outline();
    kuv::tree::set_tree_row_expanded(outline, 1, true);
    kuv::tree::outline_select_row(outline, 12);
    ASSERT_TRUE(run_until([&] { return kuv::gtk::lists::outline_selection(outer) == std::vector<RowId>{12}; }));
    EXPECT_TRUE(seen.empty());

    GtkSelectionModel* selection = gtk_list_view_get_model(kuv::gtk::lists::outline_list_view(outer));
    gtk_selection_model_select_item(selection, 5, TRUE);  // 1, 11, 12, 13, 2, 3
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], kuv::Event(kuv::ev::SelectionChanged{{3}}));
}

TEST_F(NativeOutline, RowCellsShowTheirRowsContent) {
    show_outline();
    GtkListView* view = kuv::gtk::lists::outline_list_view(outer);
    ASSERT_TRUE(run_until([&] {
        std::vector<std::string> texts;
        for (GtkWidget* row = gtk_widget_get_first_child(GTK_WIDGET(view)); row; row = gtk_widget_get_next_sibling(row)) {
            GtkWidget* expander = gtk_widget_get_first_child(row);
            if (!expander || !GTK_IS_TREE_EXPANDER(expander)) continue;
            GtkWidget* cell = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander));
            if (auto text = cell_text(cell)) texts.push_back(*text);
        }
        std::ranges::sort(texts);
        return texts == std::vector<std::string>{"Row 1", "Row 2", "Row 3", "Row 4", "Row 5"};
    }));
}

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
