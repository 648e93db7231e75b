// Undo and redo from the Edit menu or their keys, over real widgets: a
// focused field takes back its own typing first, as in any GTK application;
// what it has no typing to take back for, or a focus elsewhere, reaches the
// application's undo.
#include "app_fixture.hpp"
#include "controls/controls.hpp"
#include "lib/window_commands.hpp"
#include "menu_test_support.hpp"

#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/window/edit_commands.hpp>

#include <cstring>
#include <functional>

#include <string>
#include <vector>

#include "x11_clicks.hpp"

namespace {

using kuv::gtk::testing::AppTest;
using kuv::gtk::testing::run_until;

// 16 characters long, so a full selection runs from 0 to 16.
constexpr const char* plants = "Water the plants";

// Collects the undo and redo commands that get past the focused field. A test makes its own window
// and entry and stores them in the members, where entry_text and TearDown find them.
class WindowCommands : public AppTest {
protected:
    void SetUp() override {
        // The base goes first, because `application` is handed to add_window_commands on the next
        // line.
        AppTest::SetUp();
        kuv::gtk::add_window_commands(application);
        kuv::set_undo_handler(std::make_shared<const std::function<void(kuv::HistoryCommand)>>(
            [this](kuv::HistoryCommand command) { reached.push_back(command); }));
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to be gone before the fixture is.
        kuv::set_undo_handler(nullptr);
        kuv::set_history_observer(nullptr);
        kuv::set_edit_observer(nullptr);
        // Null when a test stopped before it made its window.
        if (window != nullptr) gtk_window_destroy(GTK_WINDOW(window));
    }

    std::string entry_text() const { return gtk_editable_get_text(GTK_EDITABLE(entry)); }

    GtkWidget* window = nullptr;
    GtkWidget* entry = nullptr;
    // The history commands that reached the application's undo.
    std::vector<kuv::HistoryCommand> reached;
};

TEST_F(WindowCommands, AFocusedFieldTakesBackItsTypingFirstThenTheApplicationsUndoRuns) {
    window = gtk_application_window_new(application);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    entry = gtk_entry_new();
    GtkWidget* button = gtk_button_new_with_label("Elsewhere");
    gtk_box_append(GTK_BOX(column), entry);
    gtk_box_append(GTK_BOX(column), button);
    gtk_window_set_child(GTK_WINDOW(window), column);
    gtk_window_present(GTK_WINDOW(window));
    // Focus and key presses are meant for a widget that is on screen, so the test waits for the
    // entry to be mapped.
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(entry); }));
    gtk_widget_grab_focus(entry);

    const kuv::gtk::testing::X11Input input;
    // Key presses go to the X window that has the input focus, which GTK's own focus within the
    // window does not settle.
    input.focus(kuv::gtk::testing::surface_point(window).window);
    // Typed as real key presses, because text set by the program is not typing the field can take
    // back, as the later part of this test shows.
    for (const char* key : {"t", "e", "a"}) input.press_keys({key});
    ASSERT_TRUE(run_until([&] { return entry_text() == "tea"; })) << entry_text();

    // One undo takes back the whole of "tea", not just its last letter, and one redo restores it.
    kuv::perform_history_command(kuv::HistoryCommand::Undo);
    EXPECT_EQ(entry_text(), "");
    kuv::perform_history_command(kuv::HistoryCommand::Redo);
    EXPECT_EQ(entry_text(), "tea");
    EXPECT_TRUE(reached.empty()) << "the field's own typing went to the application";

    // Text the program shows (the next item's title) is not the field's to
    // take back: the application's undo runs and the text stays.
    kuv::gtk::show_editable_text(GTK_EDITABLE(entry), "Next item");
    kuv::perform_history_command(kuv::HistoryCommand::Undo);
    EXPECT_EQ(entry_text(), "Next item");
    // A single entry: the first undo and redo were spent on the field's typing and did not come
    // here.
    EXPECT_EQ(reached, (std::vector{kuv::HistoryCommand::Undo}));

    // With the focus on a button there is no field to ask, so the redo goes straight to the
    // application.
    gtk_widget_grab_focus(button);
    kuv::perform_history_command(kuv::HistoryCommand::Redo);
    EXPECT_EQ(reached, (std::vector{kuv::HistoryCommand::Undo, kuv::HistoryCommand::Redo}));
}

// The Edit menu's shortcuts are the application's, and GTK lets the
// application's shortcuts take a key before the focused field does: typed in
// a field, Ctrl+A and Ctrl+Z reach the menu's commands, and the field does
// what they say only because the commands are handed to it.
TEST_F(WindowCommands, TheEditMenusShortcutsTypedInAFieldActOnTheField) {
    // `command` is what the shortcut's action runs, `prepare` brings the field to a state in which
    // the outcome is not yet true, and `done` is polled until it is.
    struct Case {
        const char* name;
        const char* key;
        std::function<void()> command;
        std::function<void()> prepare;  // with the field focused
        std::function<bool()> done;
    };
    // Written by the Select All check through its captured references, and printed when a case
    // fails.
    int start = 0, end = 0;
    const kuv::gtk::testing::X11Input input;
    // The cases are built before the entry exists. Their lambdas read the `entry` member when they
    // are called, by which time it has been set.
    const std::vector<Case> cases{
        {"Select All", "a", [] { kuv::perform_edit_command(kuv::EditCommand::SelectAll); },
         [&] {
             gtk_editable_set_text(GTK_EDITABLE(entry), plants);
             // An empty selection at the start, so that a selection of 0 to 16 can come from
             // nothing but the shortcut.
             gtk_editable_select_region(GTK_EDITABLE(entry), 0, 0);
         },
         [&] {
             return gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end) && start == 0 &&
                    end == static_cast<int>(std::strlen(plants));
         }},
        {"Undo", "z", [] { kuv::perform_history_command(kuv::HistoryCommand::Undo); },
         [&] {
             // Clears the text of the case before, so that the three keys leave exactly "tea" to
             // be undone.
             gtk_editable_set_text(GTK_EDITABLE(entry), "");
             for (const char* key : {"t", "e", "a"}) input.press_keys({key});
             // A failed assertion here leaves just this lambda; the loop below still presses the
             // shortcut and checks the outcome.
             ASSERT_TRUE(run_until([&] { return entry_text() == "tea"; })) << entry_text();
         },
         [&] { return entry_text().empty(); }},
    };
    window = gtk_application_window_new(application);
    entry = gtk_entry_new();
    gtk_window_set_child(GTK_WINDOW(window), entry);
    for (const Case& c : cases) {
        // For the key "a" this gives the action "command-a", addressed as "win.command-a" and
        // bound to "<Control>a".
        const std::string name = std::string("command-") + c.key;
        auto action = kuv::gtk::GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
        kuv::gtk::connect<void(GSimpleAction*, GVariant*)>(
            action.get(), "activate", [command = c.command](GSimpleAction*, GVariant*) { command(); });
        // The map takes its own reference, so the action lives on when `action` goes out of scope
        // at the end of the pass.
        g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action.get()));
        const std::string accel = std::string("<Control>") + c.key;
        const char* accels[] = {accel.c_str(), nullptr};
        gtk_application_set_accels_for_action(application, ("win." + name).c_str(), accels);
    }
    gtk_window_present(GTK_WINDOW(window));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(entry); }));
    gtk_widget_grab_focus(entry);
    input.focus(kuv::gtk::testing::surface_point(window).window);
    // The shortcuts are pressed once the window is active, so that the key presses find it ready
    // to take them.
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        input.press_keys({"Control_L", c.key});
        EXPECT_TRUE(run_until(c.done)) << "the field shows \"" << entry_text() << "\", selected " << start << ".."
                                       << end;
    }
    // The undo case ran against the field alone; had it been passed on, the command would be
    // listed here.
    EXPECT_TRUE(reached.empty()) << "the field's own typing went to the application";
    // The shortcuts are set on the application and not on the window, so destroying the window
    // would leave them bound. A list holding just the terminator removes them.
    const char* none[] = {nullptr};
    for (const Case& c : cases)
        gtk_application_set_accels_for_action(application, (std::string("win.command-") + c.key).c_str(), none);
}

// Chosen from the menu bar with the pointer, a command reaches the field
// the menu was opened from, and the field has the keyboard back after it.
TEST_F(WindowCommands, ACommandChosenFromTheMenuBarReachesTheFieldTheMenuWasOpenedFrom) {
    window = gtk_application_window_new(application);
    auto select_all = kuv::gtk::GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("select-everything", nullptr));
    kuv::gtk::connect<void(GSimpleAction*, GVariant*)>(select_all.get(), "activate",
                                                       [](GSimpleAction*, GVariant*) { kuv::perform_edit_command(kuv::EditCommand::SelectAll); });
    g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(select_all.get()));
    auto edit = kuv::gtk::GObjectPtr<GMenu>::adopt(g_menu_new());
    g_menu_append(edit.get(), "Select All", "win.select-everything");
    auto bar = kuv::gtk::GObjectPtr<GMenu>::adopt(g_menu_new());
    g_menu_append_submenu(bar.get(), "Edit", G_MENU_MODEL(edit.get()));
    GtkWidget* menu_bar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(bar.get()));
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    entry = gtk_entry_new();
    gtk_box_append(GTK_BOX(column), menu_bar);
    gtk_box_append(GTK_BOX(column), entry);
    gtk_window_set_child(GTK_WINDOW(window), column);
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 120);
    gtk_window_present(GTK_WINDOW(window));
    // The bar makes its own widgets from the model, so the item to click is found by its label
    // text.
    GtkWidget* title = kuv::gtk::testing::find_widget(menu_bar, [](GtkWidget* w) {
        return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == "Edit";
    });
    ASSERT_NE(title, nullptr);
    // A click needs a place to land, and the title has none until it has been given a width.
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(title) > 0 && gtk_widget_get_mapped(entry); }));
    gtk_editable_set_text(GTK_EDITABLE(entry), plants);
    gtk_widget_grab_focus(entry);
    // Has to come after the focus call: focusing an entry this way selects its text by default,
    // and the final check would then hold before the menu was used.
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, 0);
    const kuv::gtk::testing::X11Input input;
    input.focus(kuv::gtk::testing::surface_point(window).window);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));

    kuv::gtk::testing::click_widget(title);
    // The menu's row is looked up afresh on each poll, since it can be clicked only once it exists
    // and has a width.
    GtkWidget* row = nullptr;
    ASSERT_TRUE(run_until([&] {
        row = kuv::gtk::testing::model_button(menu_bar, "Select All");
        return row != nullptr && gtk_widget_get_width(row) > 0;
    }));
    kuv::gtk::testing::click_widget(row);
    int start = 0, end = 0;
    EXPECT_TRUE(run_until([&] {
        return gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end) && start == 0 &&
               end == static_cast<int>(std::strlen(plants));
    })) << "selected " << start << ".." << end;
    EXPECT_TRUE(run_until([&] {
        // The focus widget of an entry is the text widget inside it, so the check asks for a
        // descendant of the entry and not for the entry itself.
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
        return focus != nullptr && gtk_widget_is_ancestor(focus, entry);
    })) << "the field has the keyboard back";
}

} // namespace
