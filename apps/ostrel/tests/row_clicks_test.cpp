// A row's round mark and its menu worked with a real pointer through the X
// server: the click completes, reopens or trashes the row's item, and the
// list, the store and the mark agree on it afterwards.
#include "shown_widgets.hpp"
#include "window_fixture.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using fixtures::label_reading;
using fixtures::open_menu;
using fixtures::takes_pointer_at_middle;
using kuv::gtk::testing::click_widget;
using kuv::gtk::testing::surface_point;
using kuv::gtk::testing::X11Input;

using ItemState = std::function<bool(const Document&)>;

// What the mark says it does, as its tooltip and a screen reader read it.
std::string mark_title(GtkWidget* mark) {
    const char* tooltip = gtk_widget_get_tooltip_text(mark);
    std::string title = tooltip ? tooltip : "";
    for (const std::string isolate : {"\u2068", "\u2069"})
        for (auto at = title.find(isolate); at != std::string::npos; at = title.find(isolate)) title.erase(at, isolate.size());
    return title;
}

class RowClicks : public fixtures::WorkspaceTest {
protected:
    // The inbox in a window that has the keyboard.
    void open_inbox() {
        show("inbox");
        open_window(1220, 800, [&] { return window_content(*scene); });
        const X11Input input;
        input.focus(surface_point(window).window);
        ASSERT_TRUE(run_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
    }

    void show(const char* destination) { scene->destination.set(Destination::parse(destination)); }

    // The row's round mark once a click at its middle reaches it, found
    // through the widget its node made.
    GtkWidget* clickable_mark(const std::string& id) {
        GtkWidget* mark = nullptr;
        const bool placed = run_until([&] {
            mark = widget("row_done:" + id);
            return mark && takes_pointer_at_middle(mark);
        });
        if (!placed) ADD_FAILURE() << "no mark to click for " << held(id).get(field::title);
        return placed ? mark : nullptr;
    }

    bool row_shown(const std::string& title) { return label_reading(widget("item_list"), title) != nullptr; }

    // Whether the scene and a fresh read of the file both hold the item so.
    bool held_and_stored(const std::string& id, const ItemState& state) {
        if (!state(held(id))) return false;
        const Documents stored = stored_documents();
        const auto found = stored.find(id);
        return found != stored.end() && state(found->second);
    }

    // Opens the menu of the row showing the title with the right button and
    // clicks the entry.
    void choose_from_row_menu(const std::string& title, const std::string& entry) {
        GtkWidget* row = nullptr;
        ASSERT_TRUE(run_until([&] {
            row = label_reading(widget("item_list"), title);
            return row && takes_pointer_at_middle(row) && open_menu(window) == nullptr;
        })) << title << "'s row takes a click, with no menu open";
        click_widget(row, 3);
        GtkWidget* choice = nullptr;
        ASSERT_TRUE(run_until([&] {
            GtkWidget* menu = open_menu(window);
            choice = menu ? label_reading(menu, entry) : nullptr;
            return choice != nullptr && takes_pointer_at_middle(choice);
        })) << title << "'s menu offers " << entry;
        click_widget(choice);
    }
};

const ItemState done = [](const Document& item) { return is_done(item); };
const ItemState open = [](const Document& item) { return !is_done(item) && !is_trashed(item); };
const ItemState trashed = [](const Document& item) { return is_trashed(item); };

// A completed task leaves the inbox for Completed, where its mark reopens it.
TEST_F(RowClicks, TheRoundMarkCompletesItsTaskAndReopensItFromCompleted) {
    const std::string alpha = create_in("inbox", DocumentKind::Task, "Alpha");
    const std::string bravo = create_in("inbox", DocumentKind::Task, "Bravo");
    open_inbox();
    if (HasFatalFailure()) return;

    struct Case {
        const char* view;
        const char* mark_reads;
        ItemState after;
    };
    for (const Case& c : {Case{"inbox", "Complete Alpha", done}, Case{"completed", "Reopen Alpha", open}}) {
        SCOPED_TRACE(c.view);
        show(c.view);
        GtkWidget* mark = clickable_mark(alpha);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark_title(mark), c.mark_reads);
        click_widget(mark);
        EXPECT_TRUE(run_until([&] { return held_and_stored(alpha, c.after); })) << "the click reached the item";
        EXPECT_TRUE(run_until([&] { return !row_shown("Alpha"); })) << "its row left the view";
    }
    EXPECT_TRUE(held_and_stored(bravo, open)) << "the other row's item is untouched";
    show("inbox");
    GtkWidget* mark = clickable_mark(alpha);
    ASSERT_NE(mark, nullptr) << "the reopened task is back in the inbox";
    EXPECT_EQ(mark_title(mark), "Complete Alpha");
    EXPECT_TRUE(row_shown("Bravo"));
}

// Each entry clicked in the menu the right button opens on a row.
TEST_F(RowClicks, TheRowsMenuCompletesReopensTrashesAndRestoresByClicks) {
    const std::string alpha = create_in("inbox", DocumentKind::Task, "Alpha");
    const std::string bravo = create_in("inbox", DocumentKind::Task, "Bravo");
    const std::string charlie = create_in("inbox", DocumentKind::Task, "Charlie");
    open_inbox();
    if (HasFatalFailure()) return;

    struct Case {
        const char* view;
        const char* title;
        const std::string& id;
        const char* entry;
        ItemState after;
    };
    const std::vector<Case> cases = {
        {"inbox", "Alpha", alpha, "Complete", done},
        {"completed", "Alpha", alpha, "Reopen", open},
        {"inbox", "Bravo", bravo, "Move to Trash", trashed},
        {"trash", "Bravo", bravo, "Restore", open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + ": " + c.entry);
        show(c.view);
        choose_from_row_menu(c.title, c.entry);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(run_until([&] { return held_and_stored(c.id, c.after); })) << "the click reached the item";
        EXPECT_TRUE(run_until([&] { return !row_shown(c.title) && open_menu(window) == nullptr; }))
            << "the menu closed and the row left the view";
    }
    EXPECT_TRUE(held_and_stored(charlie, open)) << "the other row's item is untouched";
    show("inbox");
    EXPECT_TRUE(run_until([&] { return row_shown("Alpha") && row_shown("Bravo") && row_shown("Charlie"); }));
}

} // namespace
} // namespace ostrel
