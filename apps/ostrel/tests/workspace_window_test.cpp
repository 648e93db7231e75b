// The planner's window content on real GTK widgets: the navigation rows
// beside the item list and the details, as a person sees and chooses them.
#include "window_fixture.hpp"

#include <ostrel/views/workspace.hpp>

#include <kuv/nav/nav.hpp>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using namespace fixtures;
using ::testing::ElementsAre;

// The texts of the labels under a widget, in widget order.
// Placeables come between directional isolates, which a reader does not see.
std::string without_isolates(std::string text) {
    for (const std::string mark : {"\u2068", "\u2069"})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
    return text;
}

void collect_labels(GtkWidget* widget, std::vector<std::string>& texts) {
    if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget))
        texts.push_back(without_isolates(gtk_label_get_text(GTK_LABEL(widget))));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        collect_labels(child, texts);
}

std::vector<std::string> labels_under(GtkWidget* widget) {
    std::vector<std::string> texts;
    collect_labels(widget, texts);
    return texts;
}

class WorkspaceWindowTest : public WindowTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        kuv::nav::reset();
    }
    void TearDown() override {
        WindowTest::TearDown();
        kuv::nav::reset();
    }

    GtkListBox* menu() const {
        GtkWidget* menu = widget("nav_menu");
        for (GtkWidget* at = menu; at; at = gtk_widget_get_first_child(at))
            if (GTK_IS_LIST_BOX(at)) return GTK_LIST_BOX(at);
        return nullptr;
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

    int count_of(const std::string& text) const {
        const auto texts = labels_under(window);
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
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
    scene->destination.set("inbox");
    open_window(1220, 800, [&] { return window_content(*scene); });

    ASSERT_TRUE(run_until([&] { return menu() && rows().size() == 12; })) << testing::PrintToString(rows());
    EXPECT_THAT(rows(), ElementsAre("Inbox|3", "My Day", "Scheduled", "Important|1", "All open items|4", "Notes|1",
                                    "Completed", "Trash", "Errands", "house", "Manage lists and groups", "Sync servers"));
    EXPECT_TRUE(run_until([&] { return count_of("3 items") == 1 && count_of("Call the plumber") == 1; }))
        << "the item list beside the rows shows the inbox";
    EXPECT_EQ(count_of("Important"), 1);

    choose("Important");
    EXPECT_TRUE(run_until([&] { return count_of("Important") == 2; })) << "the banner names the chosen list";
    EXPECT_EQ(scene->destination.get_untracked(), "starred");
    EXPECT_TRUE(run_until([&] { return count_of("One item") == 1 && count_of("Buy bread") == 1; }));

    choose("Errands");
    EXPECT_TRUE(run_until([&] { return scene->destination.get_untracked() == errands; }));
    EXPECT_TRUE(run_until([&] { return count_of("Post a letter") == 1; }));
}

TEST_F(WorkspaceWindowTest, QuickCaptureOffersItsPlaceholderAndEmptiesAfterACapture) {
    scene->destination.set("inbox");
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
}

} // namespace
} // namespace ostrel
