// A switch in the details that moves the open item's row: real clicks and
// keys through the X server. The keyboard stays on the switch the user
// turned, so the next Space turns it again and completes no task.
#include "keys_fixture.hpp"
#include "shown_widgets.hpp"

#include <ostrel/model/fields.hpp>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using fixtures::shown_titles;

class ResortFocus : public fixtures::KeysTest {};

TEST_F(ResortFocus, TheKeyboardStaysOnTheSwitchWhoseChangeMovedTheRow) {
    struct Case {
        const char* name;
        const char* switch_id;
        // A plain function pointer is enough because the lambdas below capture nothing. It reads
        // the held document, so a switch that merely looks turned does not satisfy it.
        bool (*turned_on)(const Document&);
    };
    const std::vector<Case> cases = {
        {"the importance", "item_star", [](const Document& task) { return is_starred(task); }},
        {"a due date", "schedule", [](const Document& task) { return !due(task).empty(); }},
    };
    // Creation order is the order expected in the list. Delta is last, so turning either switch on
    // takes it from the bottom to the top, past each other row.
    const std::vector<std::string> titles = {"Alpha", "Bravo", "Charlie", "Delta"};
    std::vector<std::string> ids;
    for (const std::string& title : titles) ids.push_back(create_in("inbox", DocumentKind::Task, title));
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    ASSERT_TRUE(run_until([&] { return shown_titles(widget("item_list")) == titles; }));
    const X11Input input;
    // Keys go to the window that has the X focus, so the test waits for the window to become
    // active before it sends any.
    input.focus(surface_point(window).window);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
    ASSERT_TRUE(keys_settled(input));

    // Both cases share one window and the same four items. The second relies on the first having
    // put the order back, which is why a failure ends the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click_row("Delta", ids.back());
        // A fatal failure inside a helper ends just that helper, so the test has to check for it
        // and return itself.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(run_until([&] { return shown(c.switch_id) && takes_pointer_at_middle(widget(c.switch_id)); }));
        // The pointer is kept to compare with the focus later: a different switch widget built in
        // its place would not pass.
        GtkWidget* on_off = widget(c.switch_id);
        ASSERT_TRUE(on_off && GTK_IS_SWITCH(on_off));
        click_widget(on_off);
        ASSERT_TRUE(run_until([&] { return c.turned_on(held(ids.back())); })) << "the click turned the switch";
        const std::vector<std::string> moved_up = {"Delta", "Alpha", "Bravo", "Charlie"};
        ASSERT_TRUE(run_until([&] { return shown_titles(widget("item_list")) == moved_up; }))
            << testing::PrintToString(shown_titles(widget("item_list")));
        // The focus is read after the row has moved, since reading it sooner could miss a change
        // that the move causes.
        ASSERT_TRUE(keys_settled(input));
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
        EXPECT_EQ(focus, on_off) << "the keyboard is on " << (focus ? G_OBJECT_TYPE_NAME(focus) : "nothing");

        input.press_keys({"space"});
        ASSERT_TRUE(keys_settled(input));
        EXPECT_TRUE(run_until([&] { return shown_titles(widget("item_list")) == titles; }))
            << "Space turned the switch back: " << testing::PrintToString(shown_titles(widget("item_list")));
        EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(on_off)));
        EXPECT_FALSE(c.turned_on(held(ids.back())));
        // Each item is checked, not just Delta, because a stray Space could complete whichever row
        // had the keyboard.
        for (const std::string& id : ids) EXPECT_FALSE(is_done(held(id))) << "Space completed " << held(id).get(field::title);
        if (HasFailure()) return;
    }
}

} // namespace
} // namespace ostrel
