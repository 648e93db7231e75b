// The planner's window content on real GTK widgets: the navigation rows
// beside the item list and the details, as a person sees and chooses them.
#include "window_fixture.hpp"

#include <ostrel/model/fields.hpp>
#include <ostrel/views/item_list.hpp>
#include <ostrel/views/workspace.hpp>

#include <kuv/menu/toolbar.hpp>
#include <kuv/testing/file_bytes.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using namespace fixtures;
using ::testing::ElementsAre;

// The texts of the labels under a widget that are on the screen, in widget order.
// Placeables come between directional isolates, which a reader does not see.
std::string without_isolates(std::string text) {
    for (const std::string mark : {"\u2068", "\u2069"})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
    return text;
}

void collect_labels(GtkWidget* widget, std::vector<std::string>& texts) {
    if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget))
        texts.push_back(without_isolates(gtk_label_get_text(GTK_LABEL(widget))));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        collect_labels(child, texts);
}

// The first label on the screen under the widget that reads the text.
GtkWidget* label_reading(GtkWidget* widget, const std::string& text) {
    if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && without_isolates(gtk_label_get_text(GTK_LABEL(widget))) == text)
        return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = label_reading(child, text)) return found;
    return nullptr;
}

std::vector<std::string> labels_under(GtkWidget* widget) {
    std::vector<std::string> texts;
    collect_labels(widget, texts);
    return texts;
}

// How far the middle of a widget is from the middle of the column of the
// split it is in (far off when it is not in one).
double offset_from_column_middle(GtkWidget* widget) {
    GtkWidget* split = gtk_widget_get_ancestor(widget, GTK_TYPE_PANED);
    if (split == nullptr) return 9999.0;
    GtkWidget* column = gtk_paned_get_end_child(GTK_PANED(split));
    graphene_point_t centre{static_cast<float>(gtk_widget_get_width(widget)) / 2, 0};
    graphene_point_t in_column{};
    if (!gtk_widget_compute_point(widget, column, &centre, &in_column)) return 9999.0;
    return std::abs(in_column.x - gtk_widget_get_width(column) / 2.0);
}

// What the window showed in the first frame it painted.
struct FirstFrame {
    bool painted = false;
    int list_height = 0;
    int rows_height = 0;
    double placeholder_offset = 9999.0;
};

class WorkspaceWindowTest : public WorkspaceTest {
protected:
    // Whether the row's whole height is inside the item list's scrolled window.
    bool row_in_view(const std::string& title) {
        GtkWidget* row = widget("item_list") ? label_reading(widget("item_list"), title) : nullptr;
        while (row && gtk_widget_get_parent(row) && !GTK_IS_LIST_VIEW(gtk_widget_get_parent(row)))
            row = gtk_widget_get_parent(row);
        GtkWidget* scrolled = row ? gtk_widget_get_ancestor(row, GTK_TYPE_SCROLLED_WINDOW) : nullptr;
        graphene_rect_t bounds;
        if (scrolled == nullptr || !gtk_widget_compute_bounds(row, scrolled, &bounds)) return false;
        return bounds.size.height > 0 && bounds.origin.y >= -0.5 &&
               bounds.origin.y + bounds.size.height <= gtk_widget_get_height(scrolled) + 0.5;
    }

    // The menu's rows: the first list box inside it, past the open-state
    // toggle that stands above them.
    GtkListBox* menu() const {
        const std::function<GtkWidget*(GtkWidget*)> first_list_box = [&](GtkWidget* at) -> GtkWidget* {
            if (GTK_IS_LIST_BOX(at)) return at;
            for (GtkWidget* child = gtk_widget_get_first_child(at); child; child = gtk_widget_get_next_sibling(child))
                if (GtkWidget* found = first_list_box(child)) return found;
            return nullptr;
        };
        GtkWidget* menu = widget("nav_menu");
        GtkWidget* found = menu ? first_list_box(menu) : nullptr;
        return found ? GTK_LIST_BOX(found) : nullptr;
    }

    // Each row of the navigation menu as its label texts joined by "|"
    // (title, then the badge when there is one); section headers left out.
    std::vector<std::string> rows() const {
        std::vector<std::string> shown;
        for (int index = 0; GtkListBoxRow* row = gtk_list_box_get_row_at_index(menu(), index); ++index) {
            std::string joined;
            for (const auto& text : labels_under(gtk_list_box_row_get_child(row))) joined += (joined.empty() ? "" : "|") + text;
            shown.push_back(joined);
        }
        return shown;
    }

    bool shows_row(const std::string& row) const { return std::ranges::count(rows(), row) == 1; }

    int count_of(const std::string& text) const {
        const auto texts = labels_under(window);
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }

    // The buttons on the screen that read the text, in widget order.
    std::vector<GtkWidget*> buttons_reading(const std::string& text) const {
        std::vector<GtkWidget*> found;
        std::function<void(GtkWidget*)> walk = [&](GtkWidget* at) {
            if (GTK_IS_BUTTON(at) && gtk_widget_get_mapped(at)) {
                const auto texts = labels_under(at);
                if (std::ranges::find(texts, text) != texts.end()) found.push_back(at);
            }
            for (GtkWidget* child = gtk_widget_get_first_child(at); child; child = gtk_widget_get_next_sibling(child)) walk(child);
        };
        walk(window);
        return found;
    }

    // The selection over the item list's rows; none before the list is there.
    static GtkSelectionModel* item_rows_model() {
        for (GtkWidget* at = widget("item_list"); at; at = gtk_widget_get_first_child(at))
            if (GTK_IS_LIST_VIEW(at)) return gtk_list_view_get_model(GTK_LIST_VIEW(at));
        return nullptr;
    }

    std::string field_text(std::string_view element_id) const {
        GtkWidget* field = widget(element_id);
        return field && GTK_IS_EDITABLE(field) ? gtk_editable_get_text(GTK_EDITABLE(field)) : "<no field>";
    }

    void type_and_enter(std::string_view element_id, const char* text) {
        GtkWidget* field = widget(element_id);
        ASSERT_TRUE(field && GTK_IS_ENTRY(field)) << element_id;
        gtk_editable_set_text(GTK_EDITABLE(field), text);
        g_signal_emit_by_name(field, "activate");
    }

    // Opens the window and reads it back as its first frame is painted: the
    // frame clock is there once the window is realized, before anything is
    // drawn.
    FirstFrame open_window_reading_first_frame() {
        FirstFrame first;
        mount_window(1220, 800, [&] { return window_content(*scene); });
        if (HasFatalFailure()) return first;
        g_signal_connect_after(window, "realize", G_CALLBACK(+[](GtkWidget* realized, FirstFrame* first) {
                                   g_signal_connect(gtk_widget_get_frame_clock(realized), "after-paint",
                                                    G_CALLBACK(&WorkspaceWindowTest::read_first_frame), first);
                               }),
                               &first);
        show_window();
        EXPECT_TRUE(run_until([&] { return first.painted; }));
        return first;
    }

    static void read_first_frame(GdkFrameClock* clock, FirstFrame* first) {
        g_signal_handlers_disconnect_by_data(clock, first);
        first->painted = true;
        GtkWidget* list = widget("item_list");
        if (list == nullptr) return;
        first->list_height = gtk_widget_get_height(list);
        if (GtkWidget* rows = widget("nav_menu")) first->rows_height = gtk_widget_get_height(rows);
        if (GtkWidget* placeholder = label_reading(GTK_WIDGET(gtk_widget_get_root(list)), "Select a task or note"))
            first->placeholder_offset = offset_from_column_middle(placeholder);
    }

    // The columns as they stand once laid out in a window 800 high: the
    // sidebar's rows as tall as the window, the item list filling its column
    // under the banner, the details' placeholder in the middle of its column.
    void expect_laid_out(const FirstFrame& first) const {
        EXPECT_EQ(first.rows_height, gtk_widget_get_height(host)) << "the sidebar's rows";
        EXPECT_GT(first.list_height, 400) << "the item list";
        EXPECT_LT(first.placeholder_offset, 2) << "the details' placeholder";
    }

    void choose(std::string_view title) {
        const auto shown = rows();
        const auto found = std::ranges::find_if(shown, [&](const std::string& row) { return row.starts_with(title); });
        ASSERT_NE(found, shown.end()) << title;
        gtk_list_box_select_row(menu(), gtk_list_box_get_row_at_index(menu(), static_cast<int>(found - shown.begin())));
    }
};

TEST_F(WorkspaceWindowTest, TheRowsShowTheSmartListsWithCountsAndChoosingOneShowsItsItems) {
    const std::string errands = create_in("inbox", DocumentKind::List, "Errands");
    create_in("inbox", DocumentKind::Task, "Call the plumber", {{"tag:house", "1"}});
    create_in("inbox", DocumentKind::Task, "Buy bread", {{"star", "1"}});
    create_in("inbox", DocumentKind::Task, "Post a letter", {{"parent", errands}});
    create_in("inbox", DocumentKind::Note, "Recipes");
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });

    ASSERT_TRUE(run_until([&] { return menu() && rows().size() == 12; })) << testing::PrintToString(rows());
    EXPECT_THAT(rows(), ElementsAre("Inbox|3", "My Day", "Scheduled", "Important|1", "All open items|4", "Notes|1",
                                    "Completed", "Trash", "Errands", "house", "Manage lists and groups", "Sync servers"));
    EXPECT_TRUE(run_until([&] { return count_of("3 items") == 1 && count_of("Call the plumber") == 1; }))
        << "the item list beside the rows shows the inbox";
    EXPECT_EQ(count_of("Important"), 1);
    // The badges sit at the rows' trailing edge, so rows wider than their
    // column would hide them.
    EXPECT_TRUE(run_until([&] {
        const int width = gtk_widget_get_width(GTK_WIDGET(menu()));
        return width > 0 && width <= 300;
    })) << "the rows fit the sidebar column; they are " << gtk_widget_get_width(GTK_WIDGET(menu())) << " wide";

    choose("Important");
    EXPECT_TRUE(run_until([&] { return count_of("Important") == 2; })) << "the banner names the chosen list";
    EXPECT_EQ(scene->destination.get_untracked().text(), "starred");
    EXPECT_TRUE(run_until([&] { return count_of("One item") == 1 && count_of("Buy bread") == 1; }));

    choose("Errands");
    EXPECT_TRUE(run_until([&] { return scene->destination.get_untracked().text() == errands; }));
    EXPECT_TRUE(run_until([&] { return count_of("Post a letter") == 1; }));

    scene->create_item(DocumentKind::Task, "Buy stamps");
    EXPECT_TRUE(run_until([&] { return rows().at(4) == "All open items|5"; })) << "the counts follow the documents: "
                                                                               << testing::PrintToString(rows());
}

TEST_F(WorkspaceWindowTest, StoredItemsThatCannotBeReadAreCountedUnderTheNavigationAndTheRestIsShown) {
    create_in("inbox", DocumentKind::Task, "Water the plants");
    const std::string corrupt = std::string(31, 'e') + "1";
    exec(fmt::format("INSERT INTO planner_document VALUES('{}', '{{not json')", corrupt));
    exec(fmt::format("INSERT INTO planner_document VALUES('{}', x'35')", std::string(31, 'e') + "2"));
    load_scene();
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });

    const std::string notice = "2 stored items couldn\u2019t be read. They are kept unchanged in the planner database.";
    EXPECT_TRUE(run_until([&] { return count_of(notice) == 1; })) << testing::PrintToString(labels_under(window));
    EXPECT_TRUE(run_until([&] { return menu() && shows_row("Inbox|1") && count_of("Water the plants") == 1; }))
        << testing::PrintToString(rows());

    scene->edit_field(corrupt, "title", "Mended");
    EXPECT_TRUE(run_until([&] { return count_of(edit_failed_text) == 1; })) << "the error line shows beside the notice";
    EXPECT_EQ(count_of(notice), 1);
}

// A preference that cannot be saved (the preferences folder is a file) is
// told under the navigation; the choice holds for the session, and the notice
// goes once a later choice is saved.
TEST_F(WorkspaceWindowTest, APreferenceThatCannotBeSavedIsToldAndHoldsForTheSession) {
    create_in("inbox", DocumentKind::Task, "Banana");
    create_in("inbox", DocumentKind::Task, "Apple");
    const auto folder_that_is_a_file = dir.path() / "config";
    std::ofstream(folder_that_is_a_file) << "not a folder";
    const std::string notice = "Couldn\u2019t save your settings. Your choices apply until the planner closes.";
    const auto pick_sort = [&](guint index) {
        GtkWidget* picker = widget("sort");
        while (picker && !GTK_IS_DROP_DOWN(picker)) picker = gtk_widget_get_first_child(picker);
        ASSERT_TRUE(picker) << "no sort picker";
        gtk_drop_down_set_selected(GTK_DROP_DOWN(picker), index);
    };
    const auto shown_before = [&](const std::string& first, const std::string& second) {
        const auto texts = labels_under(window);
        const auto at = [&](const std::string& text) { return std::ranges::find(texts, text) - texts.begin(); };
        return at(first) < at(second) && at(second) < static_cast<long>(texts.size());
    };
    {
        kuv::testing::ScopedEnv blocked{{"KUV_PREFS_DIR", (folder_that_is_a_file / "preferences").string()}};
        keep_sort_choice(*scene);
        open_window(1220, 800, [&] { return window_content(*scene); });
        ASSERT_TRUE(run_until([&] { return widget("sort") && count_of("Apple") == 1; }));
        EXPECT_EQ(count_of(notice), 0) << "nothing to tell before a choice";

        pick_sort(1);
        EXPECT_TRUE(run_until([&] { return count_of(notice) == 1; })) << testing::PrintToString(labels_under(window));
        EXPECT_EQ(scene->sort.get_untracked(), SortMode::Title);
        EXPECT_TRUE(run_until([&] { return shown_before("Apple", "Banana"); })) << "the list is sorted by title";
    }
    kuv::testing::TempDir writable;
    kuv::testing::ScopedEnv saved{{"KUV_PREFS_DIR", writable.path().string()}, {"KUV_APP_ID", "test.planner"}};
    pick_sort(2);
    EXPECT_TRUE(run_until([&] { return count_of(notice) == 0; })) << "a saved choice ends the notice";
    EXPECT_EQ(kuv::testing::file_bytes(writable.path() / "test.planner.store"), "ostrel.sort=due\n");
}

TEST_F(WorkspaceWindowTest, AnEmptyListGetsItsCountWithItsFirstItem) {
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    ASSERT_TRUE(run_until([&] { return menu() && rows().size() == 10; })) << testing::PrintToString(rows());
    EXPECT_EQ(rows().front(), "Inbox");
    scene->create_item(DocumentKind::Task, "Buy stamps");
    EXPECT_TRUE(run_until([&] { return rows().front() == "Inbox|1"; })) << testing::PrintToString(rows());
}

TEST_F(WorkspaceWindowTest, QuickCaptureOffersItsPlaceholderAndEmptiesAfterACapture) {
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    GtkWidget* field = nullptr;
    ASSERT_TRUE(run_until([&] { return (field = widget("quick_capture")) != nullptr; }));
    ASSERT_TRUE(GTK_IS_ENTRY(field));
    EXPECT_STREQ(gtk_entry_get_placeholder_text(GTK_ENTRY(field)), "Add a task\u2026");

    gtk_editable_set_text(GTK_EDITABLE(field), "  Buy milk  ");
    g_signal_emit_by_name(field, "activate");
    EXPECT_TRUE(run_until([&] { return count_of("Buy milk") == 1; })) << "the new row is listed";
    EXPECT_TRUE(run_until([&] { return std::string_view(gtk_editable_get_text(GTK_EDITABLE(field))).empty(); }))
        << "the field shows the emptied capture text";
    GtkSelectionModel* rows_model = item_rows_model();
    ASSERT_TRUE(rows_model);
    EXPECT_TRUE(run_until([&] { return gtk_selection_model_is_selected(rows_model, 0); }))
        << "the new item is selected in the list too";
}

// A captured item that sorts below the rows in view is selected and brought
// into view, and so is the open item when a new due date sorts it far down.
TEST_F(WorkspaceWindowTest, TheSelectedRowIsScrolledIntoViewAfterACaptureAndAResort) {
    for (int day = 1; day <= 40; ++day)
        create_in("inbox", DocumentKind::Task, fmt::format("Errand {:02}", day),
                  {{std::string(field::due), fmt::format("2027-01-{:02}", (day - 1) % 28 + 1)}});
    scene->sort.set(SortMode::Title);
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    ASSERT_TRUE(run_until([&] { return row_in_view("Errand 01"); }));
    ASSERT_FALSE(row_in_view("Errand 40")) << "the list is taller than its column";

    type_and_enter("quick_capture", "Zebra crossing");
    ASSERT_TRUE(run_until([&] {
        const auto selected = scene->selection.get_untracked();
        return selected && held(*selected).get(field::title) == "Zebra crossing";
    }));
    EXPECT_TRUE(run_until([&] { return row_in_view("Zebra crossing"); })) << "the captured row is in view";

    scene->sort.set(SortMode::Due);
    const Documents documents = held_documents();
    const auto first = std::ranges::find_if(documents, [](const auto& entry) {
        return entry.second.get(field::title) == "Errand 01";
    });
    ASSERT_NE(first, documents.end());
    scene->selection.set(first->first);
    ASSERT_TRUE(run_until([&] { return row_in_view("Errand 01"); }));
    scene->edit_field(first->first, field::due, "2027-12-31");
    EXPECT_TRUE(run_until([&] { return row_in_view("Errand 01") && !row_in_view("Errand 02"); }))
        << "the re-sorted open row is in view";
}

// A long list whose rows differ in height, as starred, dated and plain
// items do: the row a capture adds far below is reached, though the list
// places the rows it never laid out by an estimate.
TEST_F(WorkspaceWindowTest, ACaptureFarDownALongListIsScrolledIntoView) {
    for (int n = 0; n < 600; ++n) {
        std::vector<FieldEdit> edits{{std::string(field::body), "Notes long enough to look like a person's."}};
        if (n % 7 == 0) edits.push_back({std::string(field::due), fmt::format("2025-03-{:02}", 1 + n % 28)});
        if (n % 5 == 0) edits.push_back({std::string(field::star), "1"});
        create_in("inbox", n % 10 == 9 ? DocumentKind::Note : DocumentKind::Task,
                  fmt::format("{} {}", n % 2 == 0 ? "Buy zinc plates" : "Call the garage", n), std::move(edits));
    }
    // Read again from the store, as at a start: the rows join while the window shows.
    load_scene();
    scene->sort.set(SortMode::Focus);
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    ASSERT_TRUE(run_until([&] { return row_in_view("Buy zinc plates 0") && !scene->loading.get_untracked(); }));

    type_and_enter("quick_capture", "A brand new task");
    // Seen once the list stops scrolling, not on the way past it.
    const auto settled = [] { return kuv::with_tree([](kuv::Tree& t) { return t.transitions_settled(); }); };
    EXPECT_TRUE(run_until([&] { return settled() && row_in_view("A brand new task"); })) << "the captured row is in view";
}

// The way to the organise page is the tools row; there groups and lists
// are made, and a list goes to the trash and comes back.
TEST_F(WorkspaceWindowTest, TheOrganisePageMakesGroupsAndListsAndTrashesAndRestoresThem) {
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    ASSERT_TRUE(run_until([&] { return menu() && !rows().empty(); }));

    choose("Manage lists and groups");
    ASSERT_TRUE(run_until([&] { return count_of("Groups") == 1 && count_of("Lists") == 1; }));
    EXPECT_EQ(count_of("Group related lists together. Items from a removed list are available in Inbox."), 1);
    EXPECT_EQ(count_of("Sort by"), 0) << "the page stands in place of the item list";
    for (const char* title : {"Groups", "Lists"}) {
        SCOPED_TRACE(title);
        GtkWidget* heading = nullptr;
        std::function<void(GtkWidget*)> find = [&](GtkWidget* at) {
            if (GTK_IS_LABEL(at) && gtk_widget_get_mapped(at) && gtk_label_get_text(GTK_LABEL(at)) == std::string(title)) heading = at;
            for (GtkWidget* child = gtk_widget_get_first_child(at); child; child = gtk_widget_get_next_sibling(child)) find(child);
        };
        find(window);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(heading)), GTK_ACCESSIBLE_ROLE_HEADING)
            << "the section titles are headings";
    }

    type_and_enter("group_name", "  Home  ");
    EXPECT_TRUE(run_until([&] { return field_text("group_name").empty(); }));
    type_and_enter("list_name", "Chores");
    EXPECT_TRUE(run_until([&] { return field_text("list_name").empty(); }));
    ASSERT_TRUE(run_until([&] { return buttons_reading("Move to Trash").size() == 2; }));
    EXPECT_TRUE(run_until([&] { return shows_row("Chores"); })) << "the sidebar lists it";
    std::vector<std::string> titles;
    scene->documents.with_untracked([&](const SharedDocuments& documents) {
        for (const auto& [id, document] : documents) titles.push_back(document->get("title"));
    });
    EXPECT_THAT(titles, ::testing::UnorderedElementsAre("Home", "Chores")) << "names are trimmed";

    // The groups' section comes first, so the list's button is the second.
    g_signal_emit_by_name(buttons_reading("Move to Trash").at(1), "clicked");
    EXPECT_TRUE(run_until([&] { return buttons_reading("Restore").size() == 1; }));
    EXPECT_TRUE(run_until([&] { return !shows_row("Chores"); })) << "a trashed list leaves the sidebar";

    g_signal_emit_by_name(buttons_reading("Restore").at(0), "clicked");
    EXPECT_TRUE(run_until([&] { return buttons_reading("Move to Trash").size() == 2; }));
    EXPECT_TRUE(run_until([&] { return shows_row("Chores"); }));

    choose("Inbox");
    EXPECT_TRUE(run_until([&] { return count_of("Sort by") == 1 && count_of("Groups") == 0; }))
        << "the item list comes back in place of the page";
}

TEST_F(WorkspaceWindowTest, SelectingARowOpensItsItemUnselectingOrChoosingAnotherDestinationClosesIt) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Call the plumber");
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    GtkSelectionModel* rows_model = nullptr;
    ASSERT_TRUE(run_until([&] {
        rows_model = item_rows_model();
        return rows_model && g_list_model_get_n_items(G_LIST_MODEL(rows_model)) == 1;
    }));

    gtk_selection_model_select_item(rows_model, 0, TRUE);
    EXPECT_TRUE(run_until([&] { return scene->selection.get_untracked() == task; }));
    EXPECT_TRUE(run_until([&] { return shown("item_title"); })) << "the editor shows the item";

    gtk_selection_model_unselect_item(rows_model, 0);
    EXPECT_TRUE(run_until([&] { return !scene->selection.get_untracked(); }));
    EXPECT_TRUE(run_until([&] { return !shown("item_title"); }));

    gtk_selection_model_select_item(rows_model, 0, TRUE);
    ASSERT_TRUE(run_until([&] { return scene->selection.get_untracked() == task; }));
    choose("Notes");
    EXPECT_TRUE(run_until([&] { return scene->destination.get_untracked().text() == "notes"; }));
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt);
    EXPECT_TRUE(run_until([&] { return !shown("item_title"); }));
}

// Move to Trash takes away the button that had the keyboard; the keyboard
// goes to the item list, so the arrow keys choose the next item.
TEST_F(WorkspaceWindowTest, MovingTheOpenItemToTheTrashGivesTheKeyboardToTheItemList) {
    create_in("inbox", DocumentKind::Task, "Buy stamps");
    const std::string task = create_in("inbox", DocumentKind::Task, "Call the plumber");
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    scene->selection.set(task);
    ASSERT_TRUE(run_until([&] { return shown("item_trash"); }));
    ASSERT_TRUE(gtk_widget_grab_focus(widget("item_trash")));

    g_signal_emit_by_name(widget("item_trash"), "clicked");
    ASSERT_TRUE(run_until([&] { return !shown("item_trash"); }));
    const auto focus_in_rows = [&] {
        GtkWidget* at = gtk_root_get_focus(GTK_ROOT(window));
        while (at && !GTK_IS_LIST_VIEW(at)) at = gtk_widget_get_parent(at);
        return at != nullptr && gtk_widget_is_ancestor(at, widget("item_list"));
    };
    EXPECT_TRUE(run_until(focus_in_rows)) << "the keyboard is in the rows of the item list";
    EXPECT_EQ(scene->selection.get_untracked(), std::nullopt) << "the editor closed";
}

TEST_F(WorkspaceWindowTest, TheDetailsColumnShowsItsTitleAndTheColumnTitlesAreHeadings) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Call the plumber");
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    const auto shown = [&](std::string_view name) -> std::string {
        GtkWidget* label = widget(name);
        return label && GTK_IS_LABEL(label) && gtk_widget_get_mapped(label) ? gtk_label_get_text(GTK_LABEL(label)) : "<none>";
    };
    ASSERT_TRUE(run_until([&] { return shown("details_title") == "Details"; })) << shown("details_title");
    for (const char* name : {"list_title", "details_title"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget(name))), GTK_ACCESSIBLE_ROLE_HEADING);
    }

    GtkSelectionModel* rows_model = nullptr;
    ASSERT_TRUE(run_until([&] {
        rows_model = item_rows_model();
        return rows_model && g_list_model_get_n_items(G_LIST_MODEL(rows_model)) == 1;
    }));
    gtk_selection_model_select_item(rows_model, 0, TRUE);
    EXPECT_TRUE(run_until([&] { return shown("details_title") == "Call the plumber"; })) << shown("details_title");
    gtk_selection_model_unselect_item(rows_model, 0);
    EXPECT_TRUE(run_until([&] { return shown("details_title") == "Details"; })) << shown("details_title");
}

// The placeholder of the details column sits in the middle of the column,
// and stays there when the column widens because the sidebar was hidden.
TEST_F(WorkspaceWindowTest, TheDetailsPlaceholderStaysInTheMiddleOfItsColumnWhenTheSidebarIsToggled) {
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    GtkWidget* placeholder = nullptr;
    ASSERT_TRUE(run_until([&] {
        placeholder = label_reading(window, "Select a task or note");
        return placeholder != nullptr;
    }));
    GtkWidget* column = gtk_paned_get_end_child(GTK_PANED(gtk_widget_get_ancestor(placeholder, GTK_TYPE_PANED)));
    const auto offset_from_middle = [&] { return offset_from_column_middle(placeholder); };
    EXPECT_TRUE(run_until([&] { return offset_from_middle() < 2; })) << offset_from_middle();
    const auto nav = kuv::tree::find_by_element_id("nav");
    ASSERT_TRUE(nav);
    const int narrow = gtk_widget_get_width(column);
    ASSERT_TRUE(kuv::with_tree([&](kuv::Tree& tree) { return tree.toggle_sidebar(*nav); }));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_width(column) > narrow; }));
    EXPECT_TRUE(run_until([&] { return offset_from_middle() < 2; })) << offset_from_middle();
}

// A label's lines as it draws them at the width it was given, in window
// coordinates: a wrapping label draws past its allocation when it was
// given the height of one line.
graphene_rect_t drawn_bounds(GtkWidget* widget, GtkWidget* window) {
    graphene_rect_t bounds{};
    EXPECT_TRUE(gtk_widget_compute_bounds(widget, window, &bounds));
    int lines_height = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, gtk_widget_get_width(widget), &lines_height, nullptr, nullptr,
                       nullptr);
    bounds.size.height = std::max(bounds.size.height, static_cast<float>(lines_height));
    return bounds;
}

// At 800 by 600 the details' switches do not fit beside their titles: a
// title wraps above its switch, and the switch stands below its lines, not
// over them.
TEST_F(WorkspaceWindowTest, AWrappedSwitchTitleStandsAboveItsSwitch) {
    const std::string task = create_in("inbox", DocumentKind::Task, "Call the plumber");
    scene->destination.set(Destination::parse("inbox"));
    open_window(800, 600, [&] { return window_content(*scene); });
    scene->selection.set(task);
    const std::vector<std::pair<std::string, std::string>> rows{
        {"Complete", "item_done"}, {"Mark as important", "item_star"}, {"Include in My Day", "item_today"},
        {"Set a due date", "schedule"}};
    const auto laid_out = [&] {
        return std::ranges::all_of(rows, [&](const auto& row) {
            GtkWidget* control = widget(row.second);
            return label_reading(window, row.first) && control && gtk_widget_get_mapped(control);
        });
    };
    ASSERT_TRUE(run_until(laid_out));
    for (int turns = 0; turns < 20; ++turns) turn();
    for (const auto& [title, element_id] : rows) {
        SCOPED_TRACE(title);
        GtkWidget* label = label_reading(window, title);
        const graphene_rect_t lines = drawn_bounds(label, window);
        const graphene_rect_t control = drawn_bounds(widget(element_id), window);
        EXPECT_FALSE(graphene_rect_intersection(&lines, &control, nullptr))
            << "title " << lines.origin.x << "," << lines.origin.y << " " << lines.size.width << "x"
            << lines.size.height << "; switch " << control.origin.x << "," << control.origin.y;
    }
}

// The first frame a person sees is the finished window: the columns'
// content placed at the columns' sizes, with or without items.
TEST_F(WorkspaceWindowTest, TheFirstPaintedFrameShowsTheColumnsLaidOut) {
    for (int items = 0; items < 3; ++items) create_in("inbox", DocumentKind::Task, fmt::format("Task {}", items));
    scene->destination.set(Destination::parse("inbox"));
    expect_laid_out(open_window_reading_first_frame());
}

TEST_F(WorkspaceWindowTest, TheFirstPaintedFrameOfAnEmptyStoreShowsTheColumnsLaidOut) {
    scene->destination.set(Destination::parse("inbox"));
    expect_laid_out(open_window_reading_first_frame());
}

// The pages shown in place of the item list filter nothing: the window
// offers its search field only beside the items. The New task and New note
// buttons stay in the window's bar while the list is mounted, on the pages
// too.
TEST_F(WorkspaceWindowTest, TheSearchFieldIsOfferedWithTheItemsAndNotOnThePages) {
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    ASSERT_TRUE(run_until([&] { return menu() && !rows().empty(); }));
    const auto offers = [](const char* id) {
        return std::ranges::count(kuv::toolbar::published_items(), std::string(id), &kuv::ToolbarItemSpec::id) == 1;
    };
    const auto offers_search = [&] { return offers("kuv::search"); };
    EXPECT_TRUE(run_until(offers_search)) << "beside the inbox's items";
    for (const char* page : {"Manage lists and groups", "Sync servers"}) {
        SCOPED_TRACE(page);
        choose(page);
        EXPECT_TRUE(run_until([&] { return count_of("Sort by") == 0 && !offers_search(); }));
        EXPECT_TRUE(offers("new_task") && offers("new_note"));
    }
    choose("All open items");
    EXPECT_TRUE(run_until(offers_search)) << "back with the items";
}

// A list's title longer than the banner has room for beside its picture
// goes on a second line instead of being cut.
TEST_F(WorkspaceWindowTest, TheListColumnShowsTheWholeTitleOfEachSmartList) {
    scene->destination.set(Destination::parse("inbox"));
    open_window(1220, 800, [&] { return window_content(*scene); });
    for (const char* destination : {"inbox", "all", "completed"}) {
        SCOPED_TRACE(destination);
        scene->destination.set(Destination::parse(destination));
        const std::string expected = column_title(*scene);
        GtkWidget* title = nullptr;
        ASSERT_TRUE(run_until([&] {
            title = widget("list_title");
            return title && gtk_widget_get_mapped(title) && gtk_label_get_text(GTK_LABEL(title)) == expected &&
                   gtk_widget_get_width(title) > 0;
        }));
        int natural_height = 0;
        EXPECT_TRUE(run_until([&] {
            gtk_widget_measure(title, GTK_ORIENTATION_VERTICAL, gtk_widget_get_width(title), nullptr, &natural_height,
                               nullptr, nullptr);
            return !pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(title))) &&
                   gtk_widget_get_height(title) >= natural_height;
        })) << gtk_widget_get_width(title) << " wide, " << gtk_widget_get_height(title) << " of " << natural_height
            << " high";
    }
}

} // namespace
} // namespace ostrel
