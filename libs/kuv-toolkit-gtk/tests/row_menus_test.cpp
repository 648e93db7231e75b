// Row context menus and several selected rows, reached the way a user
// reaches them: clicks, long presses and keys sent through the X server to
// the navigation menu's rows and the outline's rows.
#include "app_fixture.hpp"
#include "menu_test_support.hpp"
#include "native_outline_fixture.hpp"
#include "nav_fixture.hpp"

#include "../src/nav/nav_menu.hpp"

#include <kuv/spec/navigation_props.hpp>

#include <chrono>

#include "x11_clicks.hpp"

namespace kuv::gtk::testing {
namespace {

using namespace std::chrono_literals;

// Sends real X11 input to navigation menu rows and outline rows and checks which menu appears,
// which action id arrives and which rows end up selected. In the navigation menu a popover is
// parented to its row from the moment the row is built; in the outline the popover hangs under the
// list view and is built when a row is asked for one. Input passes through the X server and GTK's
// main loop, so an effect is awaited with run_until, and an absence is checked after a fixed
// run_for. Rows must be laid out before a click is aimed at them.
NavMenuItem nav_item(std::string title, MenuModel menu = {}) {
    NavMenuItem made;
    made.title = std::move(title);
    made.menu = std::move(menu);
    return made;
}

// An outline's row menu, hosted by its view.
GtkWidget* popover_of(GtkWidget* view) { return find_of_type(view, "GtkPopoverMenu"); }

// A null popover counts as not shown, so a wait can pass in the result of popover_of while the
// menu does not exist yet.
bool shown(GtkWidget* popover) { return popover != nullptr && gtk_widget_get_mapped(popover); }

// The rows of a popover menu's model: label and action.
std::vector<std::pair<std::string, std::string>> rows_of(GtkWidget* popover) {
    std::vector<std::pair<std::string, std::string>> rows;
    // Reads the menu's model and not its buttons, so a menu that was never opened can be compared
    // too, as the update test does.
    collect_rows(gtk_popover_menu_get_menu_model(GTK_POPOVER_MENU(popover)), rows);
    return rows;
}

// build() has to run first in a test: it sets menu_node and list, which the other helpers read.
// Widgets handed out by the helpers stay owned by GTK, so a pointer is good only until an update
// replaces the row or its menu.
class NavRowMenus : public NavTest {
protected:
    // Returns void because ASSERT macros need it; a failed one leaves only this function, not the
    // test that called it.
    void build(std::vector<NavMenuItem> items) {
        NavMenuProps props;
        props.items = std::move(items);
        // The menu fills the window, so every row is in view.
        menu_node = tree->create_node("kuv.nav_menu", AnyValue::make<NavMenuProps>(std::move(props)),
                                      std::make_shared<FillDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, owner);
        tree->append_child(root, menu_node);
        list = nav::nav_menu_list(widget_of(menu_node));
        ASSERT_NE(list, nullptr);
        tree->layout_if_needed();
        show();
        // A row has height 0 until GTK allocates it, and a click needs an area to hit. The wait
        // looks at row 0, so items must not be empty.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_height(row(0)) > 0; }));
    }
    GtkWidget* row(int index) const { return GTK_WIDGET(gtk_list_box_get_row_at_index(list, index)); }
    // The rows' menus: popovers parented to their rows.
    std::vector<GtkWidget*> row_menus() {
        std::vector<GtkWidget*> menus;
        // Only direct children of a row are looked at, because that is where a row's popover is
        // parented. Rows without a menu add nothing, so the result can be shorter than the list.
        for (GtkWidget* shown_row : children_of(GTK_WIDGET(list)))
            for (GtkWidget* child : children_of(shown_row))
                if (GTK_IS_POPOVER_MENU(child)) menus.push_back(child);
        return menus;
    }
    GtkWidget* menu_of_row(int index) {
        for (GtkWidget* child : children_of(row(index)))
            if (GTK_IS_POPOVER_MENU(child)) return child;
        return nullptr;
    }
    // Lists the ids of delivered actions in order of arrival. Only actions keyed to no_target
    // count; one keyed to a node would be left out, so this also checks where a menu's action is
    // addressed.
    std::vector<std::uint64_t> actions() const {
        std::vector<std::uint64_t> found;
        for (const auto& [key, event] : events)
            if (const auto* action = event.get<ev::Action>(); action && key == no_target) found.push_back(action->id);
        return found;
    }
    // Chooses a shown row of an open menu with a click.
    void choose(GtkWidget* popover, const std::string& label) {
        GtkWidget* button = nullptr;
        // Two waits: the button may not exist until the popover has built its content, and once it
        // exists it has no width until it is allocated.
        ASSERT_TRUE(run_until([&] { return (button = model_button(popover, label)) != nullptr; }));
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(button) > 0; }));
        click_widget(button);
    }

    NodeId menu_node;
    GtkListBox* list = nullptr;
};

TEST_F(NavRowMenus, ASecondaryClickOpensTheRowsMenuAndItsRowsFireTheirActions) {
    build({nav_item("Inbox", {menu_row("Rename", 40), menu_row("Remove", 41)}), nav_item("Today")});
    // Showing the window may focus and so select the first row: that is GTK's.
    const auto before = events_for(menu_node).size();
    EXPECT_EQ(menu_of_row(1), nullptr) << "a row without a menu gets none";
    // The popover exists before any click and is the same widget through the whole test, so one
    // pointer serves for the closed and the open state.
    GtkWidget* popover = menu_of_row(0);
    ASSERT_NE(popover, nullptr);
    EXPECT_FALSE(gtk_popover_get_has_arrow(GTK_POPOVER(popover)));
    EXPECT_FALSE(shown(popover));

    // Button 3 is the secondary button in X and GDK. Row 1 has no popover of its own, so the check
    // below makes sure that row 0's menu does not open in its place.
    click_widget(row(1), 3);
    run_for(200ms);
    EXPECT_FALSE(shown(popover)) << "the row without a menu shows none";
    click_widget(row(0), 3);
    ASSERT_TRUE(run_until([&] { return shown(popover); }));
    choose(popover, "Remove");
    ASSERT_TRUE(run_until([&] { return !actions().empty(); }));
    // Exactly one id: 41 belongs to Remove, so neither Rename's 40 nor a second firing slips
    // through.
    EXPECT_EQ(actions(), std::vector<std::uint64_t>{41});
    // Gives a late selection event time to arrive. The count can stay equal although an action was
    // delivered, because that action is keyed to no_target and not to the menu's node.
    run_for(100ms);
    EXPECT_EQ(events_for(menu_node).size(), before) << "a row's menu selects no row";
}

TEST_F(NavRowMenus, ALongPressAndTheMenuKeyOpenTheMenuToo) {
    build({nav_item("Inbox"), nav_item("Work", {menu_row("Archive", 42)})});
    GtkWidget* popover = menu_of_row(1);
    ASSERT_NE(popover, nullptr);

    // GTK's long-press time is 500 ms by default, so 1500 ms is well past it.
    hold_widget(row(1), 1500ms);
    ASSERT_TRUE(run_until([&] { return shown(popover); }));
    // The menu has to be closed again before the keys are tried; otherwise the next wait for it
    // would succeed at once, whatever the keys did.
    gtk_popover_popdown(GTK_POPOVER(popover));
    ASSERT_TRUE(run_until([&] { return !shown(popover); }));

    const X11Input input;
    // Menu alone and Shift+F10 are the two usual keys for a context menu. The trace names the last
    // key of the chord, so the second round shows as F10.
    for (const std::vector<std::string>& keys : {std::vector<std::string>{"Menu"}, std::vector<std::string>{"Shift_L", "F10"}}) {
        SCOPED_TRACE(keys.back());
        // The server's focus goes back to the window after a popover closed.
        input.focus(surface_point(row(1)).window);
        // Two kinds of focus are needed: the X server's on the window and GTK's on the row inside
        // it. gtk_widget_has_focus is true only when both are in place, so the wait below covers
        // the two.
        gtk_widget_grab_focus(row(1));
        ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(row(1)); }));
        input.press_keys(keys);
        ASSERT_TRUE(run_until([&] { return shown(popover); }));
        gtk_popover_popdown(GTK_POPOVER(popover));
        ASSERT_TRUE(run_until([&] { return !shown(popover); }));
    }
}

TEST_F(NavRowMenus, TheRowsAreOneStopOfTheTabChainAndTheArrowsMoveBetweenThem) {
    build({nav_item("Inbox"), nav_item("Today"), nav_item("Later")});
    // Collects the row index of every selection the menu reported, in order, including one that
    // showing or focusing the window may have caused.
    const auto selected = [&] {
        std::vector<std::int64_t> rows;
        for (const Event& event : events_for(menu_node))
            if (const auto* chosen = event.get<ev::Selected>()) rows.push_back(chosen->index);
        return rows;
    };
    const X11Input input;
    input.focus(surface_point(row(0)).window);
    gtk_widget_grab_focus(row(0));
    ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(row(0)); }));
    // Taken after row 0 has the focus, since focusing may itself select the row; what comes later
    // is then due to Tab.
    const auto before = selected();

    // Nothing follows the menu in this window, so Tab takes the keyboard
    // out of it, not to the next row, and opens nothing.
    input.press_keys({"Tab"});
    // Either outcome counts as having left the rows: no focus widget at all, or one outside the
    // list.
    ASSERT_TRUE(run_until([&] {
        GtkWidget* focus = gtk_root_get_focus(gtk_widget_get_root(row(0)));
        return focus == nullptr || !gtk_widget_is_ancestor(focus, GTK_WIDGET(list));
    })) << "Tab stayed among the rows";
    EXPECT_EQ(selected(), before) << "Tab opened a row";

    // Tab took the focus away, so it is put back on row 0 to give Down a known starting point.
    gtk_widget_grab_focus(row(0));
    ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(row(0)); }));
    input.press_keys({"Down"});
    ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(row(1)); })) << "Down did not move to the next row";
}

TEST_F(NavRowMenus, UpdatesGiveRowsTheirNewMenus) {
    build({nav_item("Inbox", {menu_row("Rename", 40)}), nav_item("Today")});
    // Kept for its address only: an equal address later means the row was updated in place, a
    // different one that it was built again.
    GtkWidget* kept_row = row(0);
    const auto menu_rows = [&] {
        std::vector<std::vector<std::pair<std::string, std::string>>> rows;
        for (GtkWidget* popover : row_menus()) rows.push_back(rows_of(popover));
        // Sorted so that the comparison depends on the menus' content and not on the order in
        // which the popovers were found.
        std::ranges::sort(rows);
        return rows;
    };

    // Same shapes: the rows stay and take their new menus.
    nav_menu_update::Items update;
    update.items = {nav_item("Inbox", {menu_row("Archive", 43)}), nav_item("Today", {menu_row("Pin", 44)})};
    // Holds the indexes of the items that differ from before. Both do here: row 0 swaps its menu,
    // and row 1 gains one it did not have.
    update.changed = {0, 1};
    tree->apply_update(menu_node, update, kuv::Relayout::No);
    EXPECT_EQ(row(0), kept_row);
    using Rows = std::vector<std::vector<std::pair<std::string, std::string>>>;
    // An action's name is the prefix kuvmenu.a followed by the row's id, so id 43 reads
    // kuvmenu.a43.
    EXPECT_EQ(menu_rows(), (Rows{{{"Archive", "kuvmenu.a43"}}, {{"Pin", "kuvmenu.a44"}}}));

    // A row whose menu went keeps none; rows built again take their menus with them.
    update.items = {nav_item("Inbox"), nav_item("Today", {menu_row("Pin", 44)})};
    // Only row 0 is listed, because Today has the same menu as before; its popover must survive an
    // update that does not name it.
    update.changed = {0};
    tree->apply_update(menu_node, update, kuv::Relayout::No);
    EXPECT_EQ(menu_rows(), (Rows{{{"Pin", "kuvmenu.a44"}}}));
    // Three items replace two, with no index marked as changed. The different count makes the menu
    // build its rows again, which the new address of row 0 shows.
    update.items = {nav_item("Inbox"), nav_item("Today"), nav_item("Later")};
    update.changed = {};
    tree->apply_update(menu_node, update, kuv::Relayout::No);
    EXPECT_NE(row(0), kept_row);
    EXPECT_TRUE(row_menus().empty());
}

// Needs show_outline() first, which provides the outer widget the lookups start from. A list view
// reuses its row widgets for other items, so tests look a row up by id each time instead of
// keeping the pointer.
class OutlineRowInput : public NativeOutline {
protected:
    // The shown row of an id; none while GTK has not bound it.
    GtkWidget* row_widget(RowId id) {
        return find_widget(GTK_WIDGET(lists::outline_list_view(outer)), [&](GtkWidget* widget) {
            // A row is recognised by its tree expander. One without height is not laid out and
            // could not be clicked, so it counts as absent.
            if (!GTK_IS_TREE_EXPANDER(widget) || gtk_widget_get_height(widget) <= 0) return false;
            GtkTreeListRow* row = gtk_tree_expander_get_list_row(GTK_TREE_EXPANDER(widget));
            // gtk_tree_list_row_get_item returns a new reference, which is released below. The id
            // is compared before that, while the string is still owned by a live item. An expander
            // not bound to a row yields no item and so no match.
            GtkStringObject* item = row ? GTK_STRING_OBJECT(gtk_tree_list_row_get_item(row)) : nullptr;
            const bool match = item && lists::row_id_of(gtk_string_object_get_string(item)) == id;
            if (item) g_object_unref(item);
            return match;
        });
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value; after a timeout
    // the test is marked failed and the caller gets null.
    GtkWidget* shown_row(RowId id) {
        GtkWidget* found = nullptr;
        EXPECT_TRUE(run_until([&] { return (found = row_widget(id)) != nullptr; })) << "row " << id;
        return found;
    }
    GtkWidget* view() { return GTK_WIDGET(lists::outline_list_view(outer)); }
};

TEST_F(OutlineRowInput, ASecondaryClickOpensTheMenuBuiltForTheRowUnderThePointer) {
    auto driver = two_level_driver();
    std::vector<RowId> asked;
    driver->row_menu = [&](RowId row) {
        asked.push_back(row);
        // The action id is 50 plus the row id, so it tells which row the menu was built for: row 2
        // gives 52. Row 4 gets an empty menu for the case further down.
        return row == 4 ? MenuModel{} : MenuModel{menu_row("Rename " + std::to_string(row), 50 + row)};
    };
    show_outline(driver);
    EventRecorder recorder;

    click_widget(shown_row(2), 3);
    ASSERT_TRUE(run_until([&] { return shown(popover_of(view())); }));
    // One request, for row 2 only: showing the outline asked for no menus, and the click asked
    // once.
    EXPECT_EQ(asked, std::vector<RowId>{2});
    EXPECT_EQ(rows_of(popover_of(view())), (std::vector<std::pair<std::string, std::string>>{{"Rename 2", "kuvmenu.a52"}}));
    GtkWidget* rename = nullptr;
    ASSERT_TRUE(run_until([&] { return (rename = model_button(popover_of(view()), "Rename 2")) != nullptr; }));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(rename) > 0; }));
    click_widget(rename);
    ASSERT_TRUE(run_until([&] { return !recorder.of<ev::Action>().empty(); }));
    EXPECT_EQ(recorder.of<ev::Action>()[0], std::pair(no_target, ev::Action{52}));
    // An outline's menu is removed after closing, unlike a navigation row's. Waiting for that also
    // matters below, where finding no popover has to mean that row 4 opened none.
    ASSERT_TRUE(run_until([&] { return popover_of(view()) == nullptr; })) << "a closed menu goes";

    // A row whose menu is empty shows nothing; a long press asks as a click does.
    click_widget(shown_row(4), 3);
    // Waiting for the second request first proves that the click reached row 4; the pause after it
    // then gives a menu time to appear if one were coming.
    ASSERT_TRUE(run_until([&] { return asked.size() == 2; }));
    run_for(200ms);
    EXPECT_EQ(asked, (std::vector<RowId>{2, 4}));
    EXPECT_EQ(popover_of(view()), nullptr);
    EXPECT_TRUE(recorder.of<ev::SelectionChanged>().empty()) << "a secondary click selects no row";
    hold_widget(shown_row(5), 1500ms);
    ASSERT_TRUE(run_until([&] { return shown(popover_of(view())); }));
    EXPECT_EQ(asked, (std::vector<RowId>{2, 4, 5}));
}

TEST_F(OutlineRowInput, TheMenuKeyOpensTheFocusedRowsMenu) {
    auto driver = two_level_driver();
    std::vector<RowId> asked;
    driver->row_menu = [&](RowId row) {
        asked.push_back(row);
        return MenuModel{menu_row("Rename " + std::to_string(row), 50 + row)};
    };
    show_outline(driver);
    // A primary click gives the row the focus, which the Menu key needs to find its row.
    click_widget(shown_row(3));
    GtkWidget* focus = nullptr;
    ASSERT_TRUE(run_until([&] {
        focus = gtk_root_get_focus(gtk_widget_get_root(view()));
        // The focus sits on the list's own row widget, which contains the expander that shown_row
        // returns, so the expander is tested as the descendant.
        return focus != nullptr && gtk_widget_is_ancestor(shown_row(3), focus);
    })) << "the clicked row holds the focus";
    const X11Input input;
    input.focus(surface_point(view()).window);
    input.press_keys({"Menu"});
    ASSERT_TRUE(run_until([&] { return shown(popover_of(view())); }));
    // One request in all: the primary click that focused the row asked for no menu.
    EXPECT_EQ(asked, std::vector<RowId>{3});
}

TEST_F(OutlineRowInput, WithoutRowMenusASecondaryClickShowsNothing) {
    show_outline();
    click_widget(shown_row(3), 3);
    run_for(200ms);
    EXPECT_EQ(popover_of(view()), nullptr);
}

TEST_F(OutlineRowInput, ControlAndShiftClicksSelectSeveralRows) {
    auto driver = two_level_driver();
    driver->multiple_selection = true;
    const NodeId outline = show_outline(driver);
    EventRecorder recorder;
    // Each report carries the whole selection and not just the change, so the last one is enough.
    // No report yet and a report of no rows both give an empty list.
    const auto last_selection = [&] {
        const auto reported = recorder.of<ev::SelectionChanged>();
        return reported.empty() ? std::vector<RowId>{} : reported.back().second.keys;
    };

    click_widget(shown_row(1));
    ASSERT_TRUE(run_until([&] { return last_selection() == std::vector<RowId>{1}; }));
    const X11Input input;
    // The modifier is pressed before the click and released after it, so the click arrives with
    // Control held and adds row 3 to row 1.
    input.key("Control_L", true);
    click_widget(shown_row(3));
    input.key("Control_L", false);
    ASSERT_TRUE(run_until([&] { return last_selection() == std::vector<RowId>{1, 3}; }));
    input.key("Shift_L", true);
    click_widget(shown_row(5));
    input.key("Shift_L", false);
    // Shift selects from the row clicked last, 3, to the row clicked now, 5. The range replaces
    // the earlier selection, so row 1 drops out.
    ASSERT_TRUE(run_until([&] { return last_selection() == std::vector<RowId>{3, 4, 5}; }));
    EXPECT_EQ(lists::outline_selection(outer), (std::vector<RowId>{3, 4, 5}));
    for (const auto& [key, changed] : recorder.of<ev::SelectionChanged>()) EXPECT_EQ(key, outline.packed());

    // The framework's selection replaces the user's and is not reported back.
    const auto reports = recorder.of<ev::SelectionChanged>().size();
    kuv::tree::outline_send_rows(outline, AnyValue::make<std::vector<RowId>>(std::vector<RowId>{2}));
    // The selection is read from the list itself, since no event announces a change made by the
    // framework.
    ASSERT_TRUE(run_until([&] { return lists::outline_selection(outer) == std::vector<RowId>{2}; }));
    EXPECT_EQ(recorder.of<ev::SelectionChanged>().size(), reports);

    // A plain click selects one row again.
    click_widget(shown_row(4));
    ASSERT_TRUE(run_until([&] { return last_selection() == std::vector<RowId>{4}; }));
}

TEST_F(OutlineRowInput, ASingleSelectionOutlineKeepsOneRowWhateverTheModifiers) {
    show_outline();
    EventRecorder recorder;
    click_widget(shown_row(2));
    const X11Input input;
    input.key("Control_L", true);
    click_widget(shown_row(4));
    input.key("Control_L", false);
    // Control would add row 4 to row 2 in an outline with multiple selection; here row 4 takes its
    // place.
    ASSERT_TRUE(run_until([&] { return lists::outline_selection(outer) == std::vector<RowId>{4}; }));
    const auto reported = recorder.of<ev::SelectionChanged>();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().second.keys, std::vector<RowId>{4});
}

} // namespace
} // namespace kuv::gtk::testing
