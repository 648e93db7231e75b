// A row of the item list clicked with a real pointer through the X server:
// its round mark completes and reopens the task and shows which it is, and
// its menu completes, reopens and moves the item to the trash.
#include "window_fixture.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/spec/symbol.hpp>
#include <kuv/toolkit-gtk/icons.hpp>
#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <functional>
#include <optional>
#include <string>

namespace ostrel {
namespace {

using kuv::gtk::testing::click_widget;
using kuv::gtk::testing::surface_point;
using kuv::gtk::testing::X11Input;

// Searches depth first, testing the widget itself before its children, and returns the first match
// or null. Widgets that are not mapped are visited too, so a caller that wants only visible ones
// must test for that in `match`.
GtkWidget* find_widget(GtkWidget* at, const std::function<bool(GtkWidget*)>& match) {
    if (match(at)) return at;
    for (GtkWidget* child = gtk_widget_get_first_child(at); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = find_widget(child, match)) return found;
    return nullptr;
}

// The label on the screen that reads the text.
GtkWidget* label_reading(GtkWidget* under, const std::string& text) {
    // The whole text must be equal, and a label that exists but is not mapped is passed over.
    return find_widget(under, [&](GtkWidget* widget) {
        return GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && gtk_label_get_text(GTK_LABEL(widget)) == text;
    });
}

// The icon a button shows, by its name.
std::optional<std::string> icon_of(GtkWidget* button) {
    // The result is empty both when there is no image below the button and when the image has no
    // icon name.
    GtkWidget* image = find_widget(button, [](GtkWidget* widget) { return GTK_IS_IMAGE(widget); });
    const char* name = image ? gtk_image_get_icon_name(GTK_IMAGE(image)) : nullptr;
    return name ? std::optional<std::string>(name) : std::nullopt;
}

class ItemRowClicks : public fixtures::WorkspaceTest {
protected:
    // The task is created before the window opens, and its id is kept for mark and for the tests.
    // The window must have the focus before the clicks begin.
    void open_inbox_with(const std::string& title) {
        task = create_in("inbox", DocumentKind::Task, title);
        ASSERT_FALSE(task.empty());
        open_window(1220, 800, [&] { return window_content(*scene); });
        ASSERT_TRUE(run_until([&] { return label_reading(widget("item_list"), title) != nullptr; }));
        // The focus is asked for through the X server and arrives later, hence the wait for the
        // window to become active.
        input.focus(surface_point(window).window);
        ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
    }

    // Looks the button up anew at every call, so no pointer is kept across an update of the row.
    // The result is null while the row or its button is absent, which the waiting conditions test
    // first.
    GtkWidget* mark() const {
        GtkWidget* found = widget("row_done:" + task);
        return found ? find_widget(found, [](GtkWidget* widget) { return GTK_IS_BUTTON(widget); }) : nullptr;
    }

    // Opens the row's menu with a right click and clicks the entry.
    void choose_from_row_menu(const std::string& title, const std::string& entry) {
        GtkWidget* row = nullptr;
        // The condition also stores the label it found, so the click goes to the very widget that
        // ended the wait.
        ASSERT_TRUE(run_until([&] { return (row = label_reading(widget("item_list"), title)) != nullptr; }));
        click_widget(row, 3);
        GtkWidget* chosen = nullptr;
        ASSERT_TRUE(run_until([&] {
            GtkWidget* menu = find_widget(window, [](GtkWidget* widget) {
                return GTK_IS_POPOVER_MENU(widget) && gtk_widget_get_mapped(widget);
            });
            chosen = menu ? label_reading(menu, entry) : nullptr;
            // A label without a width has not been laid out yet and offers no point to click.
            return chosen != nullptr && gtk_widget_get_width(chosen) > 0;
        })) << "the row's menu offers " << entry;
        click_widget(chosen);
        // Waiting for the menu to go keeps the next call from finding this one, with its old
        // entries, still on the screen.
        ASSERT_TRUE(run_until([&] {
            return find_widget(window, [](GtkWidget* widget) {
                       return GTK_IS_POPOVER_MENU(widget) && gtk_widget_get_mapped(widget);
                   }) == nullptr;
        })) << "the menu closed";
    }

    X11Input input;
    std::string task;
};

TEST_F(ItemRowClicks, TheRoundMarkCompletesAndReopensTheTaskAndShowsWhichItIs) {
    open_inbox_with("Water the plants");
    const auto round = kuv::gtk::symbol_icon_name(kuv::Symbol::Circle);
    const auto check = kuv::gtk::symbol_icon_name(kuv::Symbol::Check);
    // Both names must exist and differ, or the icon checks below could not tell an open task from
    // a completed one.
    ASSERT_TRUE(round && check && *round != *check);
    ASSERT_TRUE(run_until([&] { return mark() && gtk_widget_get_mapped(mark()); }));
    EXPECT_EQ(icon_of(mark()), round) << "an open task shows the round mark";

    click_widget(mark());
    // The document is awaited first and the icon after it, so a failure tells whether the click or
    // the display went wrong.
    ASSERT_TRUE(run_until([&] { return is_done(held(task)); })) << "the click completed the task";
    ASSERT_TRUE(run_until([&] { return mark() && icon_of(mark()) == check; })) << "a completed task shows the check";

    click_widget(mark());
    ASSERT_TRUE(run_until([&] { return !is_done(held(task)); })) << "the second click reopened it";
    ASSERT_TRUE(run_until([&] { return mark() && icon_of(mark()) == round; }));
}

TEST_F(ItemRowClicks, TheRowMenuCompletesReopensAndMovesToTheTrash) {
    open_inbox_with("Book the train");
    choose_from_row_menu("Book the train", "Complete");
    // The menu offers "Reopen" for a completed task, so the change must have arrived before the
    // menu is opened again.
    ASSERT_TRUE(run_until([&] { return is_done(held(task)); }));
    choose_from_row_menu("Book the train", "Reopen");
    ASSERT_TRUE(run_until([&] { return !is_done(held(task)); }));

    choose_from_row_menu("Book the train", "Move to Trash");
    ASSERT_TRUE(run_until([&] { return is_trashed(held(task)); }));
    // The task was reopened before it was moved, and moving it to the trash does not mark it as
    // done.
    EXPECT_FALSE(is_done(held(task)));
    EXPECT_TRUE(run_until([&] { return label_reading(widget("item_list"), "Book the train") == nullptr; }))
        << "the trashed item left the inbox";
}

} // namespace
} // namespace ostrel
