// The planner's window driven by a real pointer and real keys through the X
// server: where the keyboard is after a row's menu did its work.
#include "shown_widgets.hpp"
#include "window_fixture.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using fixtures::label_reading;
using fixtures::open_menu;
using kuv::gtk::testing::click_widget;
using kuv::gtk::testing::surface_point;
using kuv::gtk::testing::X11Input;

class RowMenuKeys : public fixtures::WorkspaceTest {
protected:
    std::string title_of(const std::string& id) const { return held(id).get(field::title); }
};

TEST_F(RowMenuKeys, RestoringFromATrashRowsMenuLeavesTheNextKeyOutOfTheTitle) {
    // Alone in the Trash: with its row gone, GTK's next focus stop would be
    // the editor's Title.
    const std::string task = create_in("inbox", DocumentKind::Task, "Call the plumber", {{std::string(field::trash), "1"}});
    create_in("inbox", DocumentKind::Task, "Buy stamps");
    scene->destination.set(Destination::parse("trash"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    scene->selection.set(task);
    ASSERT_TRUE(run_until([&] { return widget("item_title") && gtk_widget_get_mapped(widget("item_title")); }));
    GtkWidget* row = nullptr;
    ASSERT_TRUE(run_until([&] { return (row = label_reading(widget("item_list"), "Call the plumber")) != nullptr; }));
    const X11Input input;
    input.focus(surface_point(window).window);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));

    click_widget(row, 3);
    GtkWidget* restore = nullptr;
    ASSERT_TRUE(run_until([&] {
        GtkWidget* menu = open_menu(window);
        restore = menu ? label_reading(menu, "Restore") : nullptr;
        return restore != nullptr && gtk_widget_get_width(restore) > 0;
    })) << "the row's menu offers Restore";
    click_widget(restore);
    ASSERT_TRUE(run_until([&] { return !is_trashed(held(task)); })) << "restored";
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt) << "the editor on the item that left the list closed";
    // The row has left the list, and the work the program queued for after
    // it, such as where the keyboard goes, has run.
    ASSERT_TRUE(run_until([&] {
        return label_reading(widget("item_list"), "Call the plumber") == nullptr && !g_main_context_pending(nullptr);
    }));

    ASSERT_TRUE(press_until_taken(input, {"x"}));
    GtkWidget* title = widget("item_title");
    EXPECT_EQ(title_of(task), "Call the plumber");
    if (title != nullptr && GTK_IS_EDITABLE(title)) {
        EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(title))), "Call the plumber") << "the field shows it";
    }
}


// The list's row around a widget, if any.
GtkWidget* row_around(GtkWidget* widget) {
    for (GtkWidget* at = widget; at; at = gtk_widget_get_parent(at))
        if (std::string(G_OBJECT_TYPE_NAME(at)) == "GtkListItemWidget") return at;
    return nullptr;
}

// A row's menu worked with keys alone: the row leaves the list, and the
// keyboard is on the next row, which shows it has it, and Enter opens it.
class RowMenuLeavesTheKeyboardOnTheNextRow : public RowMenuKeys {
protected:
    void choose_from_menu(const std::vector<std::string>& menu_keys, const std::vector<std::string>& to_entry,
                          const std::function<bool(const Document&)>& done) {
        const std::string alpha = create_in("inbox", DocumentKind::Task, "Alpha");
        const std::string bravo = create_in("inbox", DocumentKind::Task, "Bravo");
        create_in("inbox", DocumentKind::Task, "Charlie");
        scene->destination.set(Destination::parse("inbox"));
        open_window(1220, 800, [&] { return window_content(*scene); });
        GtkWidget* row = nullptr;
        ASSERT_TRUE(run_until([&] { return (row = label_reading(widget("item_list"), "Alpha")) != nullptr; }));
        const X11Input input;
        input.focus(surface_point(window).window);
        ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
        // The keyboard on Alpha's row, the item open.
        scene->selection.set(alpha);
        ASSERT_TRUE(run_until([&] { return shown("item_title"); }));
        ASSERT_TRUE(run_until([&] {
            kuv::tree::set_focused(kuv::tree::find_by_element_id("item_list").value());
            GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
            return focus && focus == row_around(label_reading(widget("item_list"), "Alpha"));
        })) << "Alpha's row has the keyboard";

        input.press_keys(menu_keys);
        GtkWidget* menu = nullptr;
        ASSERT_TRUE(run_until([&] {
            menu = open_menu(window);
            return menu != nullptr && gtk_widget_get_focus_child(menu) != nullptr;
        })) << "the row's menu opened with the keyboard in it";
        for (const std::string& key : to_entry) input.press_keys({key});
        ASSERT_TRUE(run_until([&] { return done(held(alpha)); }));
        ASSERT_TRUE(run_until([&] {
            return label_reading(widget("item_list"), "Alpha") == nullptr && !g_main_context_pending(nullptr);
        })) << "the row left the list";

        GtkWidget* focus = nullptr;
        EXPECT_TRUE(run_until([&] {
            focus = gtk_root_get_focus(GTK_ROOT(window));
            return focus && focus == row_around(label_reading(widget("item_list"), "Bravo"));
        })) << "the keyboard is on " << (focus ? G_OBJECT_TYPE_NAME(focus) : "nothing");
        if (focus) {
            EXPECT_TRUE(gtk_widget_get_state_flags(focus) & GTK_STATE_FLAG_FOCUS_VISIBLE) << "and shows it";
        }
        ASSERT_TRUE(press_until_taken(input, {"Return"}));
        EXPECT_TRUE(run_until([&] { return scene->selection.get_untracked() == bravo; })) << "Enter opens the row";
        EXPECT_FALSE(is_done(held(bravo))) << "and completes nothing";
    }
};

// One menu per test: the menu holds the keyboard a while after it closed.
TEST_F(RowMenuLeavesTheKeyboardOnTheNextRow, AfterCompleteFromTheMenuKey) {
    choose_from_menu({"Menu"}, {"Return"}, [](const Document& item) { return is_done(item); });
}

TEST_F(RowMenuLeavesTheKeyboardOnTheNextRow, AfterMoveToTrashFromShiftF10) {
    choose_from_menu({"Shift_L", "F10"}, {"Down", "Return"}, [](const Document& item) { return is_trashed(item); });
}

} // namespace
} // namespace ostrel
