// Undo that moves a row: the planner's window with its switches turned on
// the native widgets, and Undo run as the Edit menu's shortcut runs it. Every row of the list is
// still there afterwards, showing its title.
#include "shown_widgets.hpp"
#include "window_fixture.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>
#include <kuv/window/edit_commands.hpp>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using fixtures::shown_titles;
using kuv::gtk::testing::surface_point;
using kuv::gtk::testing::X11Input;

class UndoResort : public fixtures::WorkspaceTest {};

TEST_F(UndoResort, EveryRowShowsItsTitleAfterAnUndoMovesOne) {
    struct Case {
        const char* name;
        const char* switch_id;
    };
    // Undo of the due date is where rows went blank; the star is the
    // neighbouring case that moves the row the same way.
    const std::vector<Case> cases = {{"a due date", "schedule"}, {"the importance", "item_star"}};
    std::vector<std::string> ids;
    for (const char* title : {"Alpha", "Bravo", "Charlie", "Delta"}) ids.push_back(create_in("inbox", DocumentKind::Task, title));
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] {
        install_planner_undo(*scene);
        return window_content(*scene);
    });
    const std::vector<std::string> in_order = {"Alpha", "Bravo", "Charlie", "Delta"};
    ASSERT_TRUE(run_until([&] { return shown_titles(widget("item_list")) == in_order; }));
    const X11Input input;
    input.focus(surface_point(window).window);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->selection.set(ids.back());
        ASSERT_TRUE(run_until([&] { return shown(c.switch_id); }));
        // As the switch takes a click.
        GtkWidget* on_off = widget(c.switch_id);
        ASSERT_TRUE(on_off && GTK_IS_SWITCH(on_off));
        gtk_switch_set_active(GTK_SWITCH(on_off), TRUE);
        const std::vector<std::string> moved_up = {"Delta", "Alpha", "Bravo", "Charlie"};
        ASSERT_TRUE(run_until([&] { return shown_titles(widget("item_list")) == moved_up; }))
            << testing::PrintToString(shown_titles(widget("item_list")));
        ASSERT_TRUE(run_until([&] { return !g_main_context_pending(nullptr); }));

        kuv::perform_history_command(kuv::HistoryCommand::Undo);
        EXPECT_TRUE(run_until([&] {
            return shown_titles(widget("item_list")) == in_order && !g_main_context_pending(nullptr);
        })) << testing::PrintToString(shown_titles(widget("item_list")));
        // A few more turns: nothing that comes after the undo empties a row.
        for (int turn = 0; turn < 20; ++turn) WindowTest::turn();
        EXPECT_EQ(shown_titles(widget("item_list")), in_order);
    }
}

} // namespace
} // namespace ostrel
