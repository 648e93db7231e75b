/*
 * Builds GTK menus from MenuModel entries and checks what comes out: labels, action names,
 * sections, accelerators, enabled state and icons. The model tests share one action group per
 * test; they compare a one-line text of the built menu, or activate actions in the group and read
 * the events a recorder caught. The popover tests hang a menu on a button in a window and wait
 * with run_until, because mapping and the removal of a closed menu happen after the call that
 * starts them. The accelerator test needs an application instead, since that is where GTK keeps
 * accelerators.
 */
#include "app_fixture.hpp"
#include "images/button_content.hpp"
#include "menu_test_support.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/spec/symbol.hpp>
#include <kuv/toolkit-gtk/menus.hpp>

#include <string>
#include <vector>

namespace {

using kuv::MenuItem;
using kuv::MenuModel;
using kuv::MenuRole;
using kuv::MenuSeparator;
using kuv::Submenu;
using kuv::gtk::GObjectPtr;
using kuv::gtk::testing::AppTest;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_until;
using kuv::gtk::testing::menu_row;

// A missing or non-string attribute becomes "(none)", so a comparison fails with readable text
// instead of reading an empty optional.
std::string text_attribute(GMenuModel* model, int index, const char* name) {
    return kuv::gtk::testing::menu_text(model, index, name).value_or("(none)");
}

// The link comes back as a new reference, or null where the item has no section, so callers hand
// the result to GObjectPtr::adopt.
GMenuModel* section(GMenuModel* model, int index) {
    return g_menu_model_get_item_link(model, index, G_MENU_LINK_SECTION);
}

// The rows of a built menu as "label -> action", sections separated by "|".
std::string describe(GMenuModel* model) {
    std::string text;
    // Takes each item at this level to be a section; a row placed directly here would have no
    // section link to follow.
    for (int s = 0; s < g_menu_model_get_n_items(model); ++s) {
        GObjectPtr<GMenuModel> rows = GObjectPtr<GMenuModel>::adopt(section(model, s));
        if (s > 0) text += " | ";
        for (int i = 0; i < g_menu_model_get_n_items(rows.get()); ++i) {
            if (i > 0) text += ", ";
            text += text_attribute(rows.get(), i, G_MENU_ATTRIBUTE_LABEL);
            auto submenu = GObjectPtr<GMenuModel>::adopt(g_menu_model_get_item_link(rows.get(), i, G_MENU_LINK_SUBMENU));
            // A submenu's model is split into sections like the top level, so the same walk serves
            // it: File with New and Quit in two sections reads "File [New -> kuvmenu.a11 | Quit ->
            // kuvmenu.a12]".
            if (submenu) text += " [" + describe(submenu.get()) + "]";
            else text += " -> " + text_attribute(rows.get(), i, G_MENU_ATTRIBUTE_ACTION);
        }
    }
    return text;
}

class MenuModelTest : public GtkTest {
protected:
    // The menu is released on return, which is fine because describe has already copied its text
    // into a string.
    std::string built(const MenuModel& entries) {
        auto menu = kuv::gtk::build_menu_model(entries, group.get());
        return describe(G_MENU_MODEL(menu.get()));
    }
    // GoogleTest makes a new fixture object for each test, so action names such as "a20" never
    // carry over from another test.
    GObjectPtr<GSimpleActionGroup> group = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
};

TEST_F(MenuModelTest, RowsSectionsAndStandardCommandsBecomeGioMenuRows) {
    struct Case {
        const char* name;
        MenuModel entries;
        std::string expected;
    };
    // A nonzero action n gives "kuvmenu.a<n>", while 0 counts as no action and falls back to the
    // role's GTK action, if there is one. A given title wins over the role's label without
    // changing that action, as "Leave -> app.quit" shows.
    const std::vector<Case> cases{
        {"leading and repeated separators make no empty section",
         {MenuSeparator{}, menu_row("Open", 3), MenuSeparator{}, MenuSeparator{}, menu_row("Close", 4), MenuSeparator{}},
         "Open -> kuvmenu.a3 | Close -> kuvmenu.a4"},
        {"an untitled role row with an action shows the role's label and its own action",
         {menu_row("", 7, MenuRole::Cut)},
         "Cut -> kuvmenu.a7"},
        {"a role row without an action uses GTK's action for the role",
         {menu_row("", 0, MenuRole::Cut), menu_row("Leave", 0, MenuRole::Quit), menu_row("", 0, MenuRole::Minimize)},
         "Cut -> clipboard.cut, Leave -> app.quit, Minimize -> window.minimize"},
        {"rows without an action and without a GTK action are left out",
         {menu_row("", 0, MenuRole::About), menu_row("Plain", 0), menu_row("", 0, MenuRole::Preferences),
          menu_row("", 0, MenuRole::FullScreen), menu_row("Kept", 9)},
         "Kept -> kuvmenu.a9"},
        {"submenus nest their own sections",
         {Submenu{"File", {menu_row("New", 11), MenuSeparator{}, menu_row("Quit", 12)}, std::nullopt}},
         "File [New -> kuvmenu.a11 | Quit -> kuvmenu.a12]"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(built(test.entries), test.expected);
    }
}

TEST_F(MenuModelTest, ShortcutsBecomeAcceleratorTexts) {
    struct Case {
        kuv::Shortcut shortcut;
        const char* expected;
    };
    // Modifiers come out in the fixed order Primary, Shift, Alt, Control, and the key as GTK names
    // it: punctuation by name ("+" is "plus"), letters, digits and F5 as they are. Primary and
    // Control stay apart even when both are set.
    const std::vector<Case> cases{
        {{.key = "s", .primary = true, .shift = true}, "<Primary><Shift>s"},
        {{.key = "Space", .alt = true}, "<Alt>space"},
        {{.key = "+", .primary = true}, "<Primary>plus"},
        {{.key = ",", .primary = true}, "<Primary>comma"},
        {{.key = "Enter", .control = true}, "<Control>Return"},
        {{.key = "Backspace"}, "Delete"},
        {{.key = "F5", .primary = true, .shift = true, .alt = true, .control = true}, "<Primary><Shift><Alt><Control>F5"},
        {{.key = "7"}, "7"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expected);
        EXPECT_EQ(kuv::gtk::accel_text(test.shortcut), test.expected);
    }
    MenuItem saved = menu_row("Save", 5);
    saved.shortcut = kuv::Shortcut{.key = "s", .primary = true};
    auto menu = kuv::gtk::build_menu_model({saved}, group.get());
    // A menu without separators still wraps its rows in one section, so the row is item 0 of
    // section 0.
    GObjectPtr<GMenuModel> rows = GObjectPtr<GMenuModel>::adopt(section(G_MENU_MODEL(menu.get()), 0));
    EXPECT_EQ(text_attribute(rows.get(), 0, "accel"), "<Primary>s");
}

// A plain GSimpleAction with a boolean state flips it when activated and accepts a requested
// state. The row's action must do neither, because the check mark follows the program's model; the
// test tries both ways and expects it still set.
TEST_F(MenuModelTest, ActivatingARowDeliversItsActionAndLeavesTheCheckMarkToTheFramework) {
    EventRecorder recorder;
    MenuItem checked = menu_row("Show Sidebar", 21);
    checked.check_state = true;
    MenuItem disabled = menu_row("Later", 22);
    disabled.enabled = false;
    auto menu = kuv::gtk::build_menu_model({menu_row("Open", 20), checked, disabled}, group.get());
    GActionGroup* actions = G_ACTION_GROUP(group.get());

    // Inside the group the action has its bare name; the "kuvmenu." prefix belongs to the place
    // where the group is inserted.
    g_action_group_activate_action(actions, "a20", nullptr);
    g_action_group_activate_action(actions, "a21", nullptr);
    g_action_group_change_action_state(actions, "a21", g_variant_new_boolean(FALSE));
    // Two events for three calls: the state change request is not reported. The assertion also
    // guards the indexing below.
    ASSERT_EQ(recorder.of<kuv::ev::Action>().size(), 2u);
    EXPECT_EQ(recorder.of<kuv::ev::Action>()[0], std::pair(kuv::no_target, kuv::ev::Action{20}));
    EXPECT_EQ(recorder.of<kuv::ev::Action>()[1], std::pair(kuv::no_target, kuv::ev::Action{21}));
    // Returns a new reference, or null for an action without state, hence the check before reading
    // and the unref after.
    GVariant* state = g_action_group_get_action_state(actions, "a21");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(g_variant_get_boolean(state));
    g_variant_unref(state);
    EXPECT_FALSE(g_action_group_get_action_enabled(actions, "a22"));
}

// The icon a row carries, as GTK's menu row holds it: the theme's name for a
// symbol; none for a symbol the theme has no icon for.
std::string row_icon_name(GtkWidget* row) {
    GIcon* icon = nullptr;
    // g_object_get hands over a reference. The names array belongs to the icon, so the name is
    // copied before the unref.
    g_object_get(row, "icon", &icon, nullptr);
    if (!icon) return "(none)";
    const char* const* names = G_IS_THEMED_ICON(icon) ? g_themed_icon_get_names(G_THEMED_ICON(icon)) : nullptr;
    std::string name = names && names[0] ? names[0] : "(not themed)";
    g_object_unref(icon);
    return name;
}

TEST_F(MenuModelTest, ASymbolOnARowIsShownAsTheThemesIcon) {
    // The expected name is looked up rather than written out, since it depends on the installed
    // icon theme.
    const auto add = kuv::gtk::images::themed_symbol_icon(kuv::Symbol::Add);
    ASSERT_TRUE(add.has_value()) << "the icon theme has no icon for Add";
    MenuItem with_symbol = menu_row("New Task", 50);
    with_symbol.icon = kuv::IconSymbol{static_cast<std::uint8_t>(kuv::Symbol::Add)};
    MenuItem unthemed = menu_row("Dot", 51);
    unthemed.icon = kuv::IconSymbol{static_cast<std::uint8_t>(kuv::Symbol::CircleFilled)};

    GtkWidget* window = gtk_window_new();
    GtkWidget* button = gtk_button_new_with_label("Menu");
    gtk_window_set_child(GTK_WINDOW(window), button);
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(button); }));
    GtkWidget* popover = kuv::gtk::popover_menu_for(button, {with_symbol, unthemed});
    kuv::gtk::popup_menu(popover, 0, 0, 10, 10);
    // model_button finds mapped rows only, so the test waits until the popup is really showing.
    ASSERT_TRUE(run_until([&] { return kuv::gtk::testing::model_button(popover, "Dot") != nullptr; }));
    EXPECT_EQ(row_icon_name(kuv::gtk::testing::model_button(popover, "New Task")), *add);
    EXPECT_EQ(row_icon_name(kuv::gtk::testing::model_button(popover, "Dot")), "(none)");
    gtk_window_destroy(GTK_WINDOW(window));
}

TEST_F(MenuModelTest, AClosedPopoverMenuLeavesItsWidgetOnTheNextIdle) {
    GtkWidget* window = gtk_window_new();
    GtkWidget* button = gtk_button_new_with_label("Menu");
    gtk_window_set_child(GTK_WINDOW(window), button);
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(button); }));

    GtkWidget* popover = kuv::gtk::popover_menu_for(button, {menu_row("Open", 30)});
    // Watches the popover without keeping it alive; a strong reference would stop the test from
    // seeing it go.
    kuv::gtk::WeakRef<GtkWidget> weak(popover);
    EXPECT_EQ(gtk_widget_get_parent(popover), button);
    EXPECT_FALSE(gtk_popover_get_has_arrow(GTK_POPOVER(popover)));
    kuv::gtk::popup_menu(popover, 0, 0, 10, 10);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(popover); }));
    gtk_popover_popdown(GTK_POPOVER(popover));
    // Still parented within the emission of "closed"; gone after the idle.
    EXPECT_EQ(gtk_widget_get_parent(popover), button);
    EXPECT_TRUE(run_until([&] { return !weak.get(); }));
    gtk_window_destroy(GTK_WINDOW(window));
}

// The menu is never popped up, so no "closed" signal can remove it here; only the end of the
// button it is parented to can.
TEST_F(MenuModelTest, APopoverMenuGoesWithTheWidgetItPointsAt) {
    GtkWidget* window = gtk_window_new();
    GtkWidget* button = gtk_button_new_with_label("Menu");
    gtk_window_set_child(GTK_WINDOW(window), button);
    kuv::gtk::WeakRef<GtkWidget> popover(kuv::gtk::popover_menu_for(button, {menu_row("Open", 31)}));
    gtk_window_destroy(GTK_WINDOW(window));
    EXPECT_TRUE(run_until([&] { return !popover.get(); }));
}

using MenuAccels = AppTest;

TEST_F(MenuAccels, RowsWithAShortcutAndAnActionRegisterTheirAccelerator) {
    MenuItem save = menu_row("Save", 40);
    save.shortcut = kuv::Shortcut{.key = "s", .primary = true};
    // Has a shortcut but no action of its own, so it must register nothing, not even for
    // clipboard.copy, the GTK action of its role.
    MenuItem unbound = menu_row("", 0, MenuRole::Copy);
    unbound.shortcut = kuv::Shortcut{.key = "c", .primary = true};
    MenuItem find = menu_row("Find", 41);
    find.shortcut = kuv::Shortcut{.key = "f", .primary = true, .shift = true};
    kuv::gtk::register_menu_accels(application, {save, unbound, Submenu{"Edit", {find}, std::nullopt}});

    const auto accels_of = [&](const char* action) {
        std::vector<std::string> found;
        gchar** accels = gtk_application_get_accels_for_action(application, action);
        for (gchar** at = accels; at && *at; ++at) found.emplace_back(*at);
        g_strfreev(accels);
        return found;
    };
    // GTK parses the registered text and writes it back in its own form, so "<Primary><Shift>f"
    // reads as "<Shift><Control>f".
    EXPECT_EQ(accels_of("kuvmenu.a40"), std::vector<std::string>{"<Control>s"});
    EXPECT_EQ(accels_of("kuvmenu.a41"), std::vector<std::string>{"<Shift><Control>f"});
    EXPECT_TRUE(accels_of("clipboard.copy").empty());
}

} // namespace
