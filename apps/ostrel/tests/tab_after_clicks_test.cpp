// Tab through the planner's window after the pointer moved the keyboard
// around: a click into a field of one page, then a click on a sidebar entry
// that shows another. Real clicks and keys through the X server.
#include "shown_widgets.hpp"
#include "window_fixture.hpp"

#include <ostrel/views/workspace.hpp>

#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using fixtures::find_widget;
using fixtures::label_reading;
using fixtures::takes_pointer_at_middle;
using kuv::gtk::testing::click_widget;
using kuv::gtk::testing::surface_point;
using kuv::gtk::testing::X11Input;

// More Tabs than the window has stops: a control not reached by then is
// out of the chain.
constexpr int kTabLimit = 40;

bool inside(GtkWidget* widget, GtkWidget* container) {
    return widget != nullptr && container != nullptr && (widget == container || gtk_widget_is_ancestor(widget, container));
}

class TabAfterClicks : public fixtures::WorkspaceTest {
protected:
    // The sidebar entry that reads the text, once a click reaches it.
    GtkWidget* sidebar_entry(const std::string& text) {
        GtkWidget* entry = nullptr;
        const bool placed = run_until([&] {
            GtkWidget* sidebar = widget("nav_menu");
            entry = sidebar ? label_reading(sidebar, text) : nullptr;
            return entry && takes_pointer_at_middle(entry);
        });
        if (!placed) ADD_FAILURE() << "no sidebar entry reads " << text;
        return placed ? entry : nullptr;
    }

    // The editable text inside a field, once a click reaches it.
    GtkWidget* clickable_text(const std::string& id) {
        GtkWidget* text = nullptr;
        const bool placed = run_until([&] {
            GtkWidget* field = widget(id);
            text = field ? find_widget(field, [](GtkWidget* w) { return GTK_IS_TEXT(w) || GTK_IS_TEXT_VIEW(w); }) : nullptr;
            return text && takes_pointer_at_middle(text);
        });
        if (!placed) ADD_FAILURE() << "no field " << id << " to click";
        return placed ? text : nullptr;
    }

    // The widgets that held the keyboard, one per Tab, until it is inside
    // the element or the limit.
    std::vector<std::string> tab_into(const X11Input& input, const std::string& id) {
        std::vector<std::string> stops;
        for (int presses = 0; presses < kTabLimit; ++presses) {
            if (!press_until_taken(input, {"Tab"})) break;
            GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
            if (inside(focus, widget(id))) return {};
            stops.emplace_back(focus ? G_OBJECT_TYPE_NAME(focus) : "nothing");
        }
        return stops;
    }
};

TEST_F(TabAfterClicks, TabReachesTheListAndTheDetailsAfterAFieldAndASidebarEntryWereClicked) {
    struct Case {
        const char* page;         // the sidebar entry that shows the page
        const char* field;        // the field clicked on it
        const char* next;         // the sidebar entry clicked then
    };
    const std::vector<Case> cases = {
        {"Sync servers", "server_url", "Inbox"},
        {"Manage lists and groups", "list_name", "Inbox"},
        {"Inbox", "item_body", "All open items"},
    };
    const std::string task = create_in("inbox", DocumentKind::Task, "Buy stamps");
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    const X11Input input;
    input.focus(surface_point(window).window);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + ", then " + c.next);
        GtkWidget* page = sidebar_entry(c.page);
        ASSERT_TRUE(page);
        click_widget(page);
        if (std::string(c.field) == "item_body") {
            ASSERT_TRUE(run_until([&] { return shown("item_list"); }));
            scene->selection.set(task);
        }
        GtkWidget* field = clickable_text(c.field);
        ASSERT_TRUE(field);
        click_widget(field);
        ASSERT_TRUE(run_until([&] { return inside(gtk_root_get_focus(GTK_ROOT(window)), widget(c.field)); }))
            << "the click put the keyboard in the field";
        GtkWidget* next = sidebar_entry(c.next);
        ASSERT_TRUE(next);
        click_widget(next);
        ASSERT_TRUE(run_until([&] { return shown("item_list") && !g_main_context_pending(nullptr); }));

        EXPECT_EQ(tab_into(input, "item_list"), std::vector<std::string>{}) << "Tab never reached the list";
        scene->selection.set(task);
        ASSERT_TRUE(run_until([&] { return shown("item_title"); }));
        EXPECT_EQ(tab_into(input, "item_title"), std::vector<std::string>{}) << "Tab never reached the details";
        if (HasFailure()) return;
    }
}

} // namespace
} // namespace ostrel
