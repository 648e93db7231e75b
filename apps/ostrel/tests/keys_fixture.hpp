// The planner's whole window driven with real keys and clicks through the X
// server: typing, clicking into fields, and waiting until the keys sent have
// been taken.
#pragma once

#include "shown_widgets.hpp"
#include "window_fixture.hpp"

#include <ostrel/views/workspace.hpp>

#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <string>
#include <string_view>

namespace ostrel::fixtures {

using kuv::gtk::testing::click_widget;
using kuv::gtk::testing::surface_point;
using kuv::gtk::testing::X11Input;

class KeysTest : public WorkspaceTest {
protected:
    // Types lower-case letters and spaces, one key each.
    static void type(const X11Input& input, std::string_view text) {
        for (const char letter : text) input.press_keys({letter == ' ' ? std::string("space") : std::string(1, letter)});
    }

    // The text view a notes area edits through.
    static GtkTextBuffer* notes_buffer(GtkWidget* area) {
        GtkWidget* view = area;
        while (view && !GTK_IS_TEXT_VIEW(view)) view = gtk_widget_get_first_child(view);
        return view ? gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)) : nullptr;
    }
    static std::string text_of(GtkTextBuffer* buffer) {
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        g_autofree char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        return text;
    }

    // Clicks into the widget and waits for the keyboard to be there.
    bool click_into(GtkWidget* target) {
        click_widget(target);
        const bool focused = run_until([&] {
            GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
            return focus && (focus == target || gtk_widget_is_ancestor(focus, target));
        });
        if (!focused) ADD_FAILURE() << "no keyboard in the clicked " << G_OBJECT_TYPE_NAME(target);
        return focused;
    }

    // Whether every key sent so far has reached the window and the work it
    // queued has run: a key sent now comes back released after them.
    bool keys_settled(const X11Input& input) { return press_until_taken(input, {"Shift_L"}); }

    // Clicks the row of the item list that shows the title, and waits for
    // the item to open.
    void click_row(const std::string& title, const std::string& id) {
        GtkWidget* list = widget("item_list");
        ASSERT_TRUE(list);
        GtkWidget* row = nullptr;
        ASSERT_TRUE(run_until([&] {
            row = label_reading(list, title);
            return row && takes_pointer_at_middle(row);
        })) << "no row shows " << title;
        click_widget(row);
        ASSERT_TRUE(run_until([&] { return scene->selection.get_untracked() == id; })) << "the click opened " << title;
    }

    // The inbox in the window with the item open and the window holding
    // the keyboard, once the element shows and what the opening queued ran.
    void open_with_keyboard(const std::string& item, std::string_view shown_element, const X11Input& input) {
        scene->destination.set(Destination::parse("inbox"));
        open_window(1220, 800, [&] { return window_content(*scene); });
        scene->selection.set(item);
        ASSERT_TRUE(run_until([&] { return shown(shown_element) && shown("quick_capture"); }));
        input.focus(surface_point(window).window);
        ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
        ASSERT_TRUE(keys_settled(input));
    }
};

} // namespace ostrel::fixtures
