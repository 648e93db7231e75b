// A list is one stop of the tab chain, driven by real keys: Tab and
// Shift+Tab pass over its rows' buttons to the controls around it, and the
// arrow keys move between its rows. A focused row takes the keys that reach
// what a pointer reaches: Control with Enter runs its first action, as a
// swipe offers it, the Menu key and Shift+F10 open its menu.
#include "lists/list_tab.hpp"
#include "menu_test_support.hpp"
#include "native_outline_fixture.hpp"

#include <kuv/menu/menu_tree.hpp>

#include <string>

#include "x11_clicks.hpp"

namespace {

using kuv::NodeId;
using kuv::gtk::testing::KeyedList;
using kuv::gtk::testing::NativeOutline;
using kuv::gtk::testing::run_until;
namespace lists = kuv::gtk::lists;

// Lists and outlines alike.
class ListTab : public NativeOutline {
protected:
    // The list between a button above and one below it.
    void SetUp() override {
        NativeOutline::SetUp();
        if (HasFatalFailure()) return;
        before = gtk_button_new_with_label("Before");
        after = gtk_button_new_with_label("After");
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        g_object_ref(host);
        gtk_window_set_child(GTK_WINDOW(window), nullptr);
        gtk_box_append(GTK_BOX(column), before);
        gtk_box_append(GTK_BOX(column), host);
        gtk_box_append(GTK_BOX(column), after);
        g_object_unref(host);
        gtk_window_set_child(GTK_WINDOW(window), column);
    }

    // Each row a label and a button, as a task's title and completion mark;
    // with a menu, the row's content builds it when asked, as the planner's
    // rows do.
    static std::shared_ptr<kuv::ListDriver> rows_with_buttons(const KeyedList& source, kuv::MenuModel menu = {}) {
        auto driver = source.driver();
        driver->row_builder = [labelled = driver->row_builder, menu](std::uint64_t row, NodeId cell) {
            kuv::CellContent content = labelled(row, cell);
            kuv::with_tree([&](kuv::Tree& tree) {
                const NodeId mark = tree.create_node("kuv.button", kuv::AnyValue{}, nullptr, {}, kuv::NativeView::Own,
                                                     kuv::MeasureBoundary::Passes, content.owner);
                tree.append_child(cell, mark);
                if (!menu.empty())
                    dynamic_cast<kuv::MenuTree&>(tree).context_menu_fn(
                        cell, std::make_shared<const kuv::MenuBuilder>([menu](kuv::ev::Point) { return menu; }));
            });
            return content;
        };
        return driver;
    }

    // What has the keyboard: "Before", "After", or the row it lies in.
    std::string focus_place() const {
        GtkWidget* focused = gtk_root_get_focus(GTK_ROOT(window));
        if (focused == nullptr) return "nothing";
        if (focused == before) return "Before";
        if (focused == after) return "After";
        if (const auto shown = lists::list_snapshot(outer)) {
            for (const lists::ShownRow& row : shown->bound) {
                GtkWidget* item = gtk_widget_get_parent(row.cell);
                if (focused == item || gtk_widget_is_ancestor(focused, item)) return "row " + std::to_string(row.position);
            }
        }
        // An outline's row by its id: the keyboard on its item or its expander.
        GtkWidget* view = GTK_WIDGET(lists::outline_list_view(outer));
        for (const auto& [id, cell] : lists::outline_bound_cells(outer)) {
            if (focused != view && gtk_widget_is_ancestor(cell, focused) && gtk_widget_is_ancestor(focused, view))
                return "row " + std::to_string(id);
        }
        return G_OBJECT_TYPE_NAME(focused);
    }

    void press(const std::vector<std::string>& keys) {
        const kuv::gtk::testing::X11Input input;
        input.focus(kuv::gtk::testing::surface_point(window).window);
        ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
        input.press_keys(keys);
    }
    // Presses the keys and waits until the keyboard is at the place: GTK
    // may pass it on to another row after the key's own step.
    void expect_after(const std::vector<std::string>& keys, const std::string& place) {
        SCOPED_TRACE(keys.back() + " to " + place);
        press(keys);
        EXPECT_TRUE(run_until([&] { return focus_place() == place; })) << "the keyboard is at " << focus_place();
    }

    // The keys open the menu of the row that has the keyboard, and Escape
    // gives the keyboard back to the row.
    void expect_menu_from(const std::vector<std::string>& keys) {
        KeyedList source(4);
        kuv::ListProps props;
        props.selectable = true;
        show_list(source, props, rows_with_buttons(source, {kuv::gtk::testing::menu_row("Rename", 40)}));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(after); }));
        gtk_widget_grab_focus(before);
        expect_after({"Tab"}, "row 0");
        expect_after({"Down"}, "row 1");

        press(keys);
        GtkWidget* menu = nullptr;
        ASSERT_TRUE(run_until([&] {
            menu = kuv::gtk::testing::find_widget(
                window, [](GtkWidget* widget) { return GTK_IS_POPOVER_MENU(widget) && gtk_widget_get_mapped(widget); });
            return menu != nullptr;
        })) << "no menu opened; the keyboard is at " << focus_place();
        GtkWidget* focused_row = nullptr;
        const auto shown = lists::list_snapshot(outer);
        for (const lists::ShownRow& row : shown->bound)
            if (row.position == 1) focused_row = gtk_widget_get_parent(row.cell);
        EXPECT_TRUE(focused_row != nullptr && gtk_widget_is_ancestor(menu, focused_row)) << "the focused row's menu";
        press({"Escape"});
        ASSERT_TRUE(run_until([&] { return !gtk_widget_get_mapped(menu); }));
        EXPECT_TRUE(run_until([&] { return focus_place() == "row 1"; })) << "the keyboard is back at " << focus_place();
    }

    GtkWidget* before = nullptr;
    GtkWidget* after = nullptr;
};

TEST_F(ListTab, TabPassesOverTheRowsButtonsAndTheArrowsMoveBetweenRows) {
    KeyedList source(4);
    kuv::ListProps props;
    props.selectable = true;
    show_list(source, props, rows_with_buttons(source));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(after); }));
    gtk_widget_grab_focus(before);

    expect_after({"Tab"}, "row 0");
    expect_after({"Tab"}, "After");
    expect_after({"Shift_L", "Tab"}, "row 0");
    expect_after({"Down"}, "row 1");
    expect_after({"Down"}, "row 2");
    expect_after({"Shift_L", "Tab"}, "Before");
    // The keyboard comes back to the row it left.
    expect_after({"Tab"}, "row 2");
    expect_after({"Tab"}, "After");
}

TEST_F(ListTab, AListWithoutRowsIsNoStopOfTheTabChain) {
    KeyedList source(1);
    kuv::ListProps props;
    props.selectable = true;
    const NodeId list = show_list(source, props);
    source.change(list, [](std::vector<std::uint64_t>& keys) { keys.clear(); });
    ASSERT_TRUE(run_until([&] { return lists::list_snapshot(outer)->rows == 0; }));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(after); }));
    gtk_widget_grab_focus(before);

    expect_after({"Tab"}, "After");
    expect_after({"Shift_L", "Tab"}, "Before");
}

TEST_F(ListTab, TabIntoTheListLandsOnItsSelectedRow) {
    KeyedList source(4);
    kuv::ListProps props;
    props.selectable = true;
    const NodeId list = show_list(source, props, rows_with_buttons(source));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(after); }));
    gtk_widget_grab_focus(before);
    kuv::tree::list_select_row(list, 2);

    expect_after({"Tab"}, "row 2");
    expect_after({"Down"}, "row 3");
    EXPECT_EQ(lists::list_snapshot(outer)->selected, 3u) << "Down went on from the selected row";
    // The program selects another row while the keyboard is elsewhere.
    expect_after({"Tab"}, "After");
    kuv::tree::list_select_row(list, 1);
    expect_after({"Shift_L", "Tab"}, "row 1");
    expect_after({"Shift_L", "Tab"}, "Before");
    // Without a selected row, the keyboard comes back to the row it left.
    kuv::tree::list_select_row(list, std::nullopt);
    expect_after({"Tab"}, "row 1");
}

// A search field above the list, as a window's toolbar holds one: Down goes
// on to the rows, to the first where none is selected and none had the
// keyboard yet, and nowhere while the list has none; Up stays in the field.
TEST_F(ListTab, DownInASearchFieldGoesOnToTheListsRows) {
    KeyedList source(4);
    kuv::ListProps props;
    props.selectable = true;
    const NodeId list = show_list(source, props, rows_with_buttons(source));
    // Rows that come after the list had none, as a search brings them.
    source.change(list, [](std::vector<std::uint64_t>& keys) { keys.clear(); });
    ASSERT_TRUE(run_until([&] { return lists::list_snapshot(outer)->rows == 0; }));
    source.change(list, [](std::vector<std::uint64_t>& keys) { keys = {5, 6, 7, 8}; });
    ASSERT_TRUE(run_until([&] { return lists::list_snapshot(outer)->rows == 4 && !lists::list_snapshot(outer)->bound.empty(); }));
    GtkWidget* search = gtk_search_entry_new();
    lists::go_down_to_rows(search);
    gtk_box_prepend(GTK_BOX(gtk_widget_get_parent(before)), search);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(after) && gtk_widget_get_mapped(search); }));
    const auto in_search = [&] {
        GtkWidget* focused = gtk_root_get_focus(GTK_ROOT(window));
        return focused != nullptr && (focused == search || gtk_widget_is_ancestor(focused, search));
    };
    const auto type_in_search = [&](const std::vector<std::string>& keys) {
        gtk_widget_grab_focus(search);
        ASSERT_TRUE(run_until(in_search));
        press(keys);
        // A key sent after it comes back typed: the arrow was taken by then.
        press({"x"});
        ASSERT_TRUE(run_until([&] { return std::string(gtk_editable_get_text(GTK_EDITABLE(search))).ends_with("x"); }));
        gtk_editable_set_text(GTK_EDITABLE(search), "");
    };

    SCOPED_TRACE("no row had the keyboard yet");
    gtk_widget_grab_focus(search);
    expect_after({"Down"}, "row 0");
    expect_after({"Down"}, "row 1");
    kuv::tree::list_select_row(list, 2);
    gtk_widget_grab_focus(search);
    expect_after({"Down"}, "row 2");

    SCOPED_TRACE("Up, and Down over a list without rows");
    type_in_search({"Up"});
    EXPECT_TRUE(in_search());
    source.change(list, [](std::vector<std::uint64_t>& keys) { keys.clear(); });
    ASSERT_TRUE(run_until([&] { return lists::list_snapshot(outer)->rows == 0; }));
    type_in_search({"Down"});
    EXPECT_TRUE(in_search());
}

TEST_F(ListTab, TabIntoAnOutlineLandsOnItsSelectedRow) {
    const NodeId outline = show_outline();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(after); }));
    gtk_widget_grab_focus(before);
    kuv::tree::outline_select_row(outline, 3);
    ASSERT_TRUE(run_until([&] { return lists::outline_selection(outer) == std::vector<kuv::RowId>{3}; }));

    expect_after({"Tab"}, "row 3");
    expect_after({"Down"}, "row 4");
    EXPECT_EQ(lists::outline_selection(outer), std::vector<kuv::RowId>{4}) << "Down went on from the selected row";
}

TEST_F(ListTab, ControlEnterRunsTheFocusedRowsFirstAction) {
    using Pressed = std::tuple<std::uint64_t, kuv::SwipeEdge, std::uint64_t>;
    KeyedList source(4);
    kuv::ListProps props;
    props.selectable = true;
    auto driver = rows_with_buttons(source);
    std::vector<Pressed> pressed;
    // Only trailing actions, as the planner's rows have; the last row has none.
    driver->swipe = kuv::ListDriver::Swipe{
        [](std::uint64_t row, kuv::SwipeEdge edge) {
            if (edge == kuv::SwipeEdge::Leading || row == 3) return std::vector<kuv::SwipeAction>{};
            return std::vector<kuv::SwipeAction>{{"done", {}}, {"later", {}}};
        },
        [&](std::uint64_t row, kuv::SwipeEdge edge, std::uint64_t action) { pressed.emplace_back(row, edge, action); }};
    show_list(source, props, driver);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(after); }));
    gtk_widget_grab_focus(before);
    expect_after({"Tab"}, "row 0");
    expect_after({"Down"}, "row 1");

    press({"Control_L", "Return"});
    ASSERT_TRUE(run_until([&] { return !pressed.empty(); })) << "no action ran";
    EXPECT_EQ(pressed, std::vector<Pressed>{Pressed(1, kuv::SwipeEdge::Trailing, 0)});
    EXPECT_EQ(lists::list_snapshot(outer)->selected, 1u) << "the row stays selected";
    expect_after({"Down"}, "row 2");
    expect_after({"Down"}, "row 3");
    press({"Control_L", "KP_Enter"});
    press({"Control_L", "Up"});
    ASSERT_TRUE(run_until([&] { return focus_place() == "row 2"; }));
    press({"Control_L", "KP_Enter"});
    ASSERT_TRUE(run_until([&] { return pressed.size() == 2; }));
    EXPECT_EQ(pressed.back(), Pressed(2, kuv::SwipeEdge::Trailing, 0)) << "the row without actions ran one";
}

// One menu per test: the menu holds the keyboard a while after it closed.
TEST_F(ListTab, TheMenuKeyOpensTheFocusedRowsMenu) { expect_menu_from({"Menu"}); }

TEST_F(ListTab, ShiftF10OpensTheFocusedRowsMenu) { expect_menu_from({"Shift_L", "F10"}); }

} // namespace
