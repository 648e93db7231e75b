// The application's menu bar and node menus through the native tree, on a
// real application window; keys come through the X server.
#include "app_fixture.hpp"
#include "menu_test_support.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/menu/menu_actions.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/toolkit-gtk/menus.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include "x11_clicks.hpp"

#include <gdk/x11/gdkx.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using kuv::MenuItem;
using kuv::MenuModel;
using kuv::MenuRole;
using kuv::MenuSeparator;
using kuv::NodeId;
using kuv::Submenu;
using kuv::gtk::GObjectPtr;
using kuv::gtk::testing::AppTest;
using kuv::gtk::testing::click_widget;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::collect_rows;
using kuv::gtk::testing::find_of_type;
using kuv::gtk::testing::find_widget;
using kuv::gtk::testing::menu_row;
using kuv::gtk::testing::model_button;
using kuv::gtk::testing::run_until;

// The titles of the bar's top-level submenus.
std::vector<std::string> submenu_titles(GMenuModel* bar) {
    std::vector<std::string> titles;
    for (int s = 0; s < g_menu_model_get_n_items(bar); ++s) {
        // The bar's top-level items are sections, and the submenus are rows inside them, hence the
        // two loops. The link comes back as a reference the caller owns, so it is adopted rather
        // than referenced again.
        auto rows = GObjectPtr<GMenuModel>::adopt(g_menu_model_get_item_link(bar, s, G_MENU_LINK_SECTION));
        for (int i = 0; i < g_menu_model_get_n_items(rows.get()); ++i)
            if (auto label = kuv::gtk::testing::menu_text(rows.get(), i, G_MENU_ATTRIBUTE_LABEL)) titles.push_back(*label);
    }
    return titles;
}

// Builds an application window with a native tree mounted in it, but leaves it unshown, so tests
// can inspect the menu model without waiting for the screen. Tests that click or type call show()
// first.
class MenuBar : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        kuv::AppConfig config;
        config.title = "Menus";
        config.default_size = {640, 420};
        built = kuv::gtk::build_window(application, config, std::nullopt);
        tree = std::make_unique<kuv::gtk::NativeTree>();
        owner = kuv::create_owner();
        // Mounted at the window's default size, so the first layout has real dimensions before the
        // window is shown.
        root = tree->mount_root(built.content_host, 640, 420);
    }
    void TearDown() override {
        // The tree goes first, while the owner of its nodes and the window holding its widgets
        // still exist.
        tree.reset();
        kuv::dispose_owner(owner);
        gtk_window_destroy(built.window);
    }
    // The window's content widget, whose direct children include the header bar and the menu bar.
    GtkWidget* top_bars() { return adw_application_window_get_content(ADW_APPLICATION_WINDOW(built.window)); }
    // Looked up afresh on each call, because publishing a menu again may replace the bar and leave
    // a stored pointer stale. Gives null while there is no bar.
    GtkWidget* menu_bar() { return find_of_type(top_bars(), "GtkPopoverMenuBar"); }
    GMenuModel* bar_model() { return gtk_popover_menu_bar_get_menu_model(GTK_POPOVER_MENU_BAR(menu_bar())); }
    void show() {
        gtk_window_present(built.window);
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(built.content_host); }));
    }
    // Creates a node with a widget of its own, which widget_of relies on. The node is not in the
    // tree until the test appends it.
    NodeId node(std::string_view kind, kuv::AnyValue props = {}) {
        return tree->create_node(kind, std::move(props), std::make_shared<kuv::IntrinsicDelegate>(), {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes,
                                 owner);
    }
    GtkWidget* widget_of(NodeId id) { return static_cast<GtkWidget*>(tree->native_view(id)->get()); }
    // Clicks the bar's title of a menu, as a user opens it.
    void open_menu(const std::string& title) {
        // Searches the bar's labels by their exact text, so the title has to match what is
        // displayed.
        GtkWidget* shown = find_widget(menu_bar(), [&](GtkWidget* w) {
            return GTK_IS_LABEL(w) && title == gtk_label_get_text(GTK_LABEL(w));
        });
        ASSERT_NE(shown, nullptr);
        // A click needs a place to land, and the title has none until it has been allocated a
        // width. A failed ASSERT leaves only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(shown) > 0; }));
        click_widget(shown);
    }

    kuv::gtk::BuiltWindow built;
    std::unique_ptr<kuv::gtk::NativeTree> tree;
    kuv::Owner owner;
    NodeId root;
};

TEST_F(MenuBar, ShowsThePublishedMenusWithTheStandardOnesBelowTheHeaderBar) {
    // Handler ids are handed out at run time, so the expected action names further down are built
    // from them: an id of 7 would give "kuvmenu.a7".
    const auto preferences = kuv::menu::register_handler([] {});
    const auto about = kuv::menu::register_handler([] {});
    kuv::menu::set_standard_command(kuv::menu::StandardCommand::About, about);
    // The label is left empty; the row is expected to read "Preferences" because of its role.
    MenuItem settings = menu_row("", preferences, MenuRole::Preferences);
    settings.shortcut = kuv::Shortcut{.key = ",", .primary = true};
    MenuItem new_list = menu_row("New List", 61);
    new_list.id = "new_list";
    tree->set_app_menu({Submenu{"Planner", {new_list, MenuSeparator{}, settings}, std::nullopt}});
    // Scripts find the menu's rows by their element identifiers.
    const auto ids = tree->element_ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), "new_list"), ids.end());

    ASSERT_NE(menu_bar(), nullptr);
    EXPECT_EQ(gtk_widget_get_prev_sibling(menu_bar()), built.header_bar);
    // Only Planner was published: the other three titles are added around it, with the published
    // menu between View and Help.
    EXPECT_EQ(submenu_titles(bar_model()), (std::vector<std::string>{"Edit", "View", "Planner", "Help"}));
    std::vector<std::pair<std::string, std::string>> rows;
    collect_rows(bar_model(), rows);
    // Each pair of label and action may stand anywhere among the rows, and rows not listed here do
    // not fail the test.
    for (const auto& expected : std::vector<std::pair<std::string, std::string>>{
             {"Undo", "text.undo"},
             {"Cut", "clipboard.cut"},
             {"Paste", "clipboard.paste"},
             {"Select All", "selection.select-all"},
             {"New List", "kuvmenu.a61"},
             {"Preferences", "kuvmenu.a" + std::to_string(preferences)},
             {"About", "kuvmenu.a" + std::to_string(about)},
         }) {
        SCOPED_TRACE(expected.first);
        EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end());
    }
    // The application's "preferences" action answers with the Preferences row's action.
    EventRecorder recorder;
    // The loop is not turned before the check, so the event has to arrive during this call.
    g_action_group_activate_action(G_ACTION_GROUP(application), "preferences", nullptr);
    ASSERT_EQ(recorder.of<kuv::ev::Action>().size(), 1u);
    EXPECT_EQ(recorder.of<kuv::ev::Action>()[0].second.id, preferences);
    // The standard command is set outside the fixture and would carry over into later tests, so it
    // goes back to 0.
    kuv::menu::set_standard_command(kuv::menu::StandardCommand::About, 0);
}

TEST_F(MenuBar, ARepublishedMenuReplacesTheBarAndItsPreferencesAction) {
    // This menu has a row with the Preferences role, which brings the application-wide action; the
    // next one has none, so the action must go with it.
    tree->set_app_menu({Submenu{"Planner", {menu_row("", 70, MenuRole::Preferences)}, std::nullopt}});
    EXPECT_TRUE(g_action_group_has_action(G_ACTION_GROUP(application), "preferences"));
    tree->set_app_menu({Submenu{"Planner", {menu_row("Sort", 71)}, std::nullopt}});

    int bars = 0;
    // Counted by hand among the siblings, since menu_bar() returns a single match and would hide
    // an old bar left beside the new one.
    for (GtkWidget* child = gtk_widget_get_first_child(top_bars()); child; child = gtk_widget_get_next_sibling(child))
        bars += GTK_IS_POPOVER_MENU_BAR(child) ? 1 : 0;
    EXPECT_EQ(bars, 1);
    EXPECT_FALSE(g_action_group_has_action(G_ACTION_GROUP(application), "preferences"));
    std::vector<std::pair<std::string, std::string>> rows;
    collect_rows(bar_model(), rows);
    EXPECT_NE(std::find(rows.begin(), rows.end(), std::pair<std::string, std::string>{"Sort", "kuvmenu.a71"}),
              rows.end());

    // A window opened afterwards reaches the menu's actions as well.
    kuv::AppConfig config;
    config.title = "Second";
    auto second = kuv::gtk::build_window(application, config, std::uint64_t{5});
    EventRecorder recorder;
    EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(second.window), "kuvmenu.a71", nullptr));
    ASSERT_EQ(recorder.of<kuv::ev::Action>().size(), 1u);
    EXPECT_EQ(recorder.of<kuv::ev::Action>()[0].second.id, 71u);
    // TearDown destroys only the fixture's own window, so this one is closed here.
    gtk_window_destroy(second.window);
}

TEST_F(MenuBar, AShortcutTypedOnTheKeyboardFiresItsAction) {
    MenuItem save = menu_row("Save Copy", 80);
    // The key is given in lower case with Shift as a separate flag, and is typed below as the
    // three keys held together.
    save.shortcut = kuv::Shortcut{.key = "s", .primary = true, .shift = true};
    MenuItem plain = menu_row("Open", 81);
    plain.shortcut = kuv::Shortcut{.key = "o", .primary = true};
    tree->set_app_menu({Submenu{"Planner", {save, plain}, std::nullopt}});
    show();
    // The X window exists only once the window has been realized, so this has to follow show().
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(built.window)));
    kuv::gtk::testing::X11Input input;
    input.focus(xid);
    // Keys go to whichever window has the X focus; typing before this one is active could lose
    // them.
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(built.window); }));

    EventRecorder recorder;
    input.press_keys({"Control_L", "Shift_L", "s"});
    // Waiting for the first action before typing the second shortcut keeps the recorded order
    // certain.
    ASSERT_TRUE(run_until([&] { return !recorder.of<kuv::ev::Action>().empty(); }));
    input.press_keys({"Control_L", "o"});
    ASSERT_TRUE(run_until([&] { return recorder.of<kuv::ev::Action>().size() == 2; }));
    // A shortcut that fired twice would show up in this extra time as a third action.
    kuv::gtk::testing::run_for(std::chrono::milliseconds(100));
    const auto actions = recorder.of<kuv::ev::Action>();
    ASSERT_EQ(actions.size(), 2u);
    // Actions from the application menu carry no target node, only the id given to the row.
    EXPECT_EQ(actions[0], std::pair(kuv::no_target, kuv::ev::Action{80}));
    EXPECT_EQ(actions[1], std::pair(kuv::no_target, kuv::ev::Action{81}));
}

TEST_F(MenuBar, ClickingARowOfTheBarFiresItsAction) {
    tree->set_app_menu({Submenu{"Planner", {menu_row("New List", 85), menu_row("New Group", 86)}, std::nullopt}});
    show();
    ASSERT_NO_FATAL_FAILURE(open_menu("Planner"));
    GtkWidget* row = nullptr;
    // The row is looked up again on each turn, because it may appear only some time after the
    // click that opens the menu.
    ASSERT_TRUE(run_until([&] { return (row = model_button(menu_bar(), "New Group")) != nullptr; }));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(row) > 0; }));
    EventRecorder recorder;
    // The second row is the one clicked, so an action of 86 rather than 85 shows that the row
    // under the pointer answered.
    click_widget(row);
    ASSERT_TRUE(run_until([&] { return !recorder.of<kuv::ev::Action>().empty(); }));
    EXPECT_EQ(recorder.of<kuv::ev::Action>()[0], std::pair(kuv::no_target, kuv::ev::Action{86}));
}

// Down on a menu's only row leaves the keyboard there: GTK 4.8 would take it
// to the menu page's scroller, an unnamed pane that a screen reader reads as
// nothing.
TEST_F(MenuBar, DownOnTheOnlyRowOfAMenuKeepsTheKeyboardOnIt) {
    tree->set_app_menu({Submenu{"Assist", {menu_row("About Menus", 87)}, std::nullopt}});
    show();
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(built.window)));
    kuv::gtk::testing::X11Input input;
    input.focus(xid);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(built.window); }));
    ASSERT_NO_FATAL_FAILURE(open_menu("Assist"));
    GtkWidget* row = nullptr;
    // The row has to be mapped as well as found, since a widget that is not on screen cannot hold
    // the keyboard usefully.
    ASSERT_TRUE(run_until([&] { return (row = model_button(menu_bar(), "About Menus")) && gtk_widget_get_mapped(row); }));
    gtk_widget_grab_focus(row);
    ASSERT_TRUE(run_until([&] { return gtk_widget_has_focus(row); }));

    input.press_keys({"Down"});
    // The expected result is that nothing changes, so there is no condition to wait for; a fixed
    // time gives a wrong move the chance to happen.
    kuv::gtk::testing::run_for(std::chrono::milliseconds(300));
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(built.window));
    EXPECT_EQ(focus, row) << (focus ? G_OBJECT_TYPE_NAME(focus) : "nothing") << " has the keyboard";
}

// F10 takes the keyboard to the bar and opens its first menu, whose row
// takes it; once the menus are closed again it goes back to the field it
// came from, with the caret where it was, there to show its ring and take
// the next key. Stepping to the next menu keeps the bar open.
TEST_F(MenuBar, TheKeyboardGoesBackToItsFieldWhenTheMenusClose) {
    struct Case {
        const char* name;
        std::vector<std::string> keys_in_menu;
    };
    // The first case closes the menu it opened, the second moves along the bar first, so the
    // keyboard must return from a different menu than the one F10 opened.
    const std::vector<Case> cases = {{"Escape", {"Escape"}}, {"Right, then Escape", {"Right", "Escape"}}};
    // Two published menus with a row each give Right a neighbour to step to.
    tree->set_app_menu({Submenu{"File", {menu_row("New List", 88)}, kuv::StandardMenu::File},
                        Submenu{"Assist", {menu_row("About Menus", 89)}, std::nullopt}});
    const NodeId field = node("kuv.text_field", kuv::AnyValue::make<kuv::TextFieldProps>(kuv::TextFieldProps{"Groceries", "", true}));
    tree->append_child(root, field);
    tree->layout_if_needed();
    show();
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(built.window)));
    kuv::gtk::testing::X11Input input;
    input.focus(xid);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(built.window); }));
    GtkWidget* typed_in = nullptr;
    // Focus is requested again on each turn until it holds. The widget that ends up with it is
    // read back from the window, as it may be one inside the field's widget, and that is the one
    // later compared.
    ASSERT_TRUE(run_until([&] {
        gtk_widget_grab_focus(widget_of(field));
        typed_in = gtk_root_get_focus(GTK_ROOT(built.window));
        return typed_in != nullptr && gtk_widget_get_mapped(typed_in);
    }));
    ASSERT_TRUE(GTK_IS_EDITABLE(typed_in));
    // The caret after the text, nothing selected.
    input.press_keys({"End"});
    // The call returns false when nothing is selected, which shows that End has been handled; a
    // remaining selection would be replaced by the first typed letter.
    ASSERT_TRUE(run_until([&] { return !gtk_editable_get_selection_bounds(GTK_EDITABLE(typed_in), nullptr, nullptr); }));
    // Any mapped popover in the bar counts as an open menu, whichever title it belongs to.
    const auto menu_open = [&] { return find_widget(menu_bar(), [](GtkWidget* w) { return GTK_IS_POPOVER(w) && gtk_widget_get_mapped(w); }); };

    // Grows with each case, as the field keeps what was typed: "Groceriesx" after the first and
    // "Groceriesxx" after the second. A caret that had moved would put the letter elsewhere, and a
    // selected text would be overwritten.
    std::string text = "Groceries";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.press_keys({"F10"});
        // Declared outside the condition so that the failure message can name the widget that last
        // had the keyboard.
        GtkWidget* focus = nullptr;
        ASSERT_TRUE(run_until([&] {
            focus = gtk_root_get_focus(GTK_ROOT(built.window));
            // An open menu is not enough: the focus must also lie inside it, or the next keys
            // would go to another widget.
            return menu_open() != nullptr && focus != nullptr && gtk_widget_is_ancestor(focus, menu_open());
        })) << "F10 opened no menu holding the keyboard; it is on " << (focus ? G_OBJECT_TYPE_NAME(focus) : "nothing");
        for (const std::string& key : c.keys_in_menu) {
            input.press_keys({key});
            // A move along the bar keeps a menu open.
            if (key != "Escape") {
                ASSERT_TRUE(run_until([&] { return menu_open() != nullptr; }));
            }
        }
        EXPECT_TRUE(run_until([&] {
            focus = gtk_root_get_focus(GTK_ROOT(built.window));
            // Also waits until the loop has nothing pending, so that a focus change still queued
            // cannot move the keyboard after the check.
            return menu_open() == nullptr && focus == typed_in && !g_main_context_pending(nullptr);
        })) << "the keyboard is on " << (focus ? G_OBJECT_TYPE_NAME(focus) : "nothing");
        EXPECT_TRUE(run_until([&] { return gtk_window_get_focus_visible(built.window); })) << "and shows it";
        input.press_keys({"x"});
        text += "x";
        EXPECT_TRUE(run_until([&] { return gtk_editable_get_text(GTK_EDITABLE(typed_in)) == text; }))
            << "the field holds " << gtk_editable_get_text(GTK_EDITABLE(typed_in));
    }
}

TEST_F(MenuBar, AButtonPopsUpTheMenuItsProviderBuildsAndARowFiresItsAction) {
    const NodeId button = node("kuv.button");
    tree->append_child(root, button);
    // Counts the calls to the builder, which shows that the menu is built on a click and not when
    // it is set.
    int asked = 0;
    auto builder = std::make_shared<const kuv::MenuBuilder>([&](kuv::ev::Point) {
        ++asked;
        return MenuModel{menu_row("Rename", 90), menu_row("Remove", 91)};
    });
    tree->set_button_menu(button, builder);
    tree->set_button_menu(button, builder);  // asked again: still one menu per click
    show();

    // Emitting the signal directly needs no pointer position, and the builder must have been asked
    // by the time the call returns. Setting the builder twice would give 2 here if both
    // connections were kept.
    g_signal_emit_by_name(widget_of(button), "clicked");
    EXPECT_EQ(asked, 1);
    GtkWidget* popover = find_of_type(widget_of(button), "GtkPopoverMenu");
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(popover); }));
    EXPECT_EQ(gtk_popover_get_position(GTK_POPOVER(popover)), GTK_POS_BOTTOM);

    EventRecorder recorder;
    // GtkModelButton is private to GTK and has no type macro, so it is recognised by its type
    // name.
    GtkWidget* row = find_widget(popover, [](GtkWidget* w) {
        if (std::string(G_OBJECT_TYPE_NAME(w)) != "GtkModelButton") return false;
        gchar* text = nullptr;
        // Reading a string property yields a copy that must be freed, which is why the match is
        // worked out before g_free.
        g_object_get(w, "text", &text, nullptr);
        const bool match = text && std::string(text) == "Remove";
        g_free(text);
        return match;
    });
    ASSERT_NE(row, nullptr);
    g_signal_emit_by_name(row, "clicked");
    ASSERT_TRUE(run_until([&] { return !recorder.of<kuv::ev::Action>().empty(); }));
    EXPECT_EQ(recorder.of<kuv::ev::Action>()[0], std::pair(kuv::no_target, kuv::ev::Action{91}));
}

TEST_F(MenuBar, ASecondaryClickShowsANodesContextMenu) {
    const NodeId label = node("kuv.label");
    tree->append_child(root, label);
    // The text gives the label a size, without which there would be nothing to click.
    tree->apply_update(label, kuv::label_update::Text{"Groceries"}, kuv::Relayout::Yes);
    tree->layout_if_needed();
    tree->context_menu(label, {menu_row("Pin", 95)});
    show();
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(widget_of(label)) > 0; }));

    // The popover is there as soon as the menu is set, unmapped, unlike a button's menu, which is
    // built on the click.
    GtkWidget* popover = find_of_type(widget_of(label), "GtkPopoverMenu");
    ASSERT_NE(popover, nullptr);
    EXPECT_FALSE(gtk_widget_get_mapped(popover));
    graphene_point_t at{};
    // The same point is input and output: it starts as the label's origin (0, 0) and ends as that
    // corner in the window's coordinates.
    ASSERT_TRUE(gtk_widget_compute_point(widget_of(label), GTK_WIDGET(built.window), &at, &at));
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(built.window)));
    kuv::gtk::testing::X11Input input;
    double surface_x = 0, surface_y = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(built.window), &surface_x, &surface_y);
    // X counts from the surface's corner, not the widget's, so the transform is added, and 3
    // pixels more to land inside the label. A corner at (20, 60) with an offset of (14, 12) gives
    // a click at (37, 75). The last argument is the secondary button.
    input.click(xid, static_cast<int>(at.x + surface_x) + 3, static_cast<int>(at.y + surface_y) + 3, 3);
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(popover); }));

    // Scripts reach the same menu through the node's provider.
    const auto provider = tree->menu_provider_at(label);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ((*provider)(kuv::ev::Point{}), (MenuModel{menu_row("Pin", 95)}));

    // An empty menu takes the menu away; the node's provider answers it.
    tree->context_menu(label, {});
    // The popover is gone, yet a provider is still there and answers with an empty model rather
    // than being null.
    EXPECT_EQ(find_of_type(widget_of(label), "GtkPopoverMenu"), nullptr);
    ASSERT_NE(tree->menu_provider_at(label), nullptr);
    EXPECT_EQ((*tree->menu_provider_at(label))(kuv::ev::Point{}), MenuModel{});
}

bool listed(const std::vector<std::string>& ids, const std::string& id) { return std::ranges::find(ids, id) != ids.end(); }

// A menu given to a node without a widget goes to the first widget below it
// and is found from either node; a menu that finds no widget is dropped with
// its identifiers; a button's own menu comes before its context menu.
TEST_F(MenuBar, AContextMenuGoesToTheFirstWidgetBelowItsNodeAndAButtonsMenuComesFirst) {
    // Makes a node without a widget, so widget_of must not be used on it.
    const auto group = [&] {
        return tree->create_node("kuv.container", {}, std::make_shared<kuv::IntrinsicDelegate>(), {},
                                 kuv::NativeView::Without, kuv::MeasureBoundary::Passes, owner);
    };
    const NodeId rows = group();
    const NodeId first = node("kuv.label");
    const NodeId second = node("kuv.label");
    tree->append_child(root, rows);
    tree->append_child(rows, first);
    tree->append_child(rows, second);
    MenuItem pin = menu_row("Pin", 95);
    // The identifier lets the test see whether the menu was taken in, through the tree's element
    // ids.
    pin.id = "row.pin";
    // Set after the labels are appended, because the menu looks for a widget among the nodes
    // already below.
    tree->context_menu(rows, {pin});
    EXPECT_NE(find_of_type(widget_of(first), "GtkPopoverMenu"), nullptr);
    EXPECT_EQ(find_of_type(widget_of(second), "GtkPopoverMenu"), nullptr);
    // Asking the group and asking its first label must give the same menu, though only the label
    // has a widget to carry it.
    for (const NodeId at : {rows, first}) {
        const auto provider = tree->menu_provider_at(at);
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ((*provider)(kuv::ev::Point{}), MenuModel{pin});
    }
    EXPECT_TRUE(listed(tree->element_ids(), "row.pin"));

    // Has no children, so there is no widget below it to take the menu.
    const NodeId empty = group();
    tree->append_child(root, empty);
    MenuItem lost = menu_row("Lost", 96);
    lost.id = "nowhere.lost";
    tree->context_menu(empty, {lost});
    EXPECT_EQ(tree->menu_provider_at(empty), nullptr);
    EXPECT_FALSE(listed(tree->element_ids(), "nowhere.lost"));

    const NodeId button = node("kuv.button");
    tree->append_child(root, button);
    const MenuModel own{menu_row("Sort", 97)};
    // The builder keeps its own copy of the model, so it does not depend on the local variable.
    tree->set_button_menu(button, std::make_shared<const kuv::MenuBuilder>([own](kuv::ev::Point) { return own; }));
    // Set after the button's own menu, so the result below shows that precedence does not go to
    // whichever came last.
    tree->context_menu(button, {pin});
    EXPECT_EQ((*tree->menu_provider_at(button))(kuv::ev::Point{}), own);
}

} // namespace
