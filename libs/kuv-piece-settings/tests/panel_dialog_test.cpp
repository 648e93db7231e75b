// The panel in the toolkit's preferences window on the virtual display: its
// pages become the window's own, user input on the real widgets reaches the
// settings, and sub-pages are the window's sub-pages.
#include "settings_window_fixture.hpp"

#include <kuv/part-preferences/file_store.hpp>
#include <kuv/piece-settings/appearance.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <algorithm>

namespace kuv::settings {
namespace {

using kuv::gtk::testing::find_widget;
using kuv::gtk::testing::run_until;
using testing::titled;

// Runs the panel inside a real preferences window. The helpers search the live widget tree, so
// what they find depends on what the window holds at the moment of the call.
class PanelDialogTest : public testing::PreferencesWindowTest {
protected:
    // The window's pages by name, in the order they were added.
    std::vector<std::string> page_names() {
        std::vector<std::string> names;
        collect_pages(window, names);
        return names;
    }
    // Adds a page's name before going into its children, and visits siblings from first to last,
    // so the names come out in widget tree order.
    static void collect_pages(GtkWidget* widget, std::vector<std::string>& names) {
        // The window's own pages have no names.
        const char* name = ADW_IS_PREFERENCES_PAGE(widget) ? adw_preferences_page_get_name(ADW_PREFERENCES_PAGE(widget)) : nullptr;
        if (name) names.emplace_back(name);
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
            collect_pages(child, names);
    }
    bool shows_text(const char* text) {
        const std::vector<std::string> texts = label_texts(window);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Sub-page content that counts the runs of an effect it owns.
    static std::function<AnyPieceBox()> counted_content(const char* text, const char* element, Signal<int> source, int& runs) {
        // The source is copied into the builder, but the counter is held by reference and must
        // outlive the mounted content. The effect is created while the builder runs, so it belongs
        // to that content and counts 1 on its first run, before the source changes.
        return [text, element, source, &runs] {
            create_effect([source, &runs] {
                source.get();
                ++runs;
            });
            return erase(label(std::string(text)) | id(element));
        };
    }
    static PieceBuilder shared(std::function<AnyPieceBox()> builder) {
        return std::make_shared<const std::function<AnyPieceBox()>>(std::move(builder));
    }
    // Finds the sub-page by its text: a mapped box that holds both a label with that text and a
    // header bar. The mapped test passes over boxes that are not on show. A failed assertion in
    // here returns from this helper only, not from the test that called it.
    void press_back(const char* page_text) {
        GtkWidget* page = find_widget(window, [&](GtkWidget* each) {
            return GTK_IS_BOX(each) && gtk_widget_get_mapped(each) && find_widget(each, [&](GtkWidget* inner) {
                       return GTK_IS_LABEL(inner) && gtk_label_get_text(GTK_LABEL(inner)) == std::string(page_text);
                   }) && find_widget(each, [](GtkWidget* inner) { return ADW_IS_HEADER_BAR(inner); });
        });
        ASSERT_NE(page, nullptr) << page_text;
        // The first button found inside the page is taken to be its back button.
        GtkWidget* back = find_widget(page, [](GtkWidget* each) { return GTK_IS_BUTTON(each); });
        ASSERT_NE(back, nullptr);
        g_signal_emit_by_name(back, "clicked");
    }
};

TEST_F(PanelDialogTest, ThePagesAreTheWindowsOwnWithSearchOnlyForMoreThanOne) {
    show(Preferences{}
             .group(SettingsGroup("general", "General").row(SettingsRow::info("Version", "1.0")))
             .group(SettingsGroup("sync", "Sync").row(SettingsRow::info("Server", "none"))));
    EXPECT_EQ(page_names(), (std::vector<std::string>{"general", "sync"}));
    EXPECT_TRUE(adw_preferences_window_get_search_enabled(dialog()));
    EXPECT_STREQ(adw_preferences_window_get_visible_page_name(dialog()), "general");
    // Only a view stack below a GtkFixed counts here, so a stack that belongs to the window itself
    // does not upset the check.
    EXPECT_EQ(find_widget(window,
                          [](GtkWidget* each) {
                              return ADW_IS_VIEW_STACK(each) && gtk_widget_get_ancestor(each, GTK_TYPE_FIXED);
                          }),
              nullptr)
        << "the panel keeps no stack of its own";
    const std::vector<std::string> shown = label_texts(row("Version"));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "1.0"), shown.end()) << "the slot reached its row in the window";
}

// A screen reader hears the window's tabs and a group's list by their
// titles, never by a class: the icon inside each tab is left out (the tab
// says its title), and a group's list without a title of its own is named
// after its page.
TEST_F(PanelDialogTest, TabsAndListsReadByTheirTitlesWithoutTheirIcons) {
    show(Preferences{}
             .group(SettingsGroup("general", "General").row(SettingsRow::info("Version", "1.0")))
             .group(SettingsGroup("sync", "Sync").row(SettingsRow::info("Server", "none"))));
    std::vector<GtkWidget*> tab_images;
    std::vector<GtkWidget*> lists;
    kuv::gtk::testing::collect_of_type(window, GTK_TYPE_IMAGE, tab_images);
    // Keeps just the images that have an ancestor with the tab role; icons elsewhere in the window
    // are not part of this rule.
    std::erase_if(tab_images, [](GtkWidget* image) {
        for (GtkWidget* above = gtk_widget_get_parent(image); above; above = gtk_widget_get_parent(above))
            if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(above)) == GTK_ACCESSIBLE_ROLE_TAB) return false;
        return true;
    });
    ASSERT_FALSE(tab_images.empty()) << "the window offers its pages as tabs";
    for (GtkWidget* image : tab_images) {
        // The GTK check returns null when the state matches and otherwise a newly allocated
        // description, which is why the result is printed on failure and then freed.
        char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(image), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE);
        EXPECT_TRUE(mismatch == nullptr) << mismatch;
        g_free(mismatch);
    }
    kuv::gtk::testing::collect_of_type(window, GTK_TYPE_LIST_BOX, lists);
    std::vector<std::string> names;
    for (GtkWidget* list : lists) {
        // Each list is tried against both page titles and adds the one it matches. A list with
        // another label adds nothing, so the expected pair means that one list is called General
        // and a later one Sync.
        for (const char* page : {"General", "Sync"}) {
            char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(list), GTK_ACCESSIBLE_PROPERTY_LABEL, page);
            if (!mismatch) names.emplace_back(page);
            g_free(mismatch);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"General", "Sync"}));
}

TEST_F(PanelDialogTest, OnePageHasNoSearch) {
    show(Preferences{}.group(SettingsGroup("general", "General").row(SettingsRow::info("Version", "1.0"))));
    EXPECT_EQ(page_names(), (std::vector<std::string>{"general"}));
    EXPECT_FALSE(adw_preferences_window_get_search_enabled(dialog()));
}

TEST_F(PanelDialogTest, ASwitchToggledInTheWindowWritesItsSignalAndFollowsIt) {
    auto sync = create_signal(owner, false);
    show(Preferences{}.group(SettingsGroup("general", "General").row(SettingsRow::toggle("Sync", sync))));
    GtkWidget* native_switch = inside(row("Sync"), [](GtkWidget* each) { return GTK_IS_SWITCH(each); });
    ASSERT_NE(native_switch, nullptr);
    ASSERT_TRUE(gtk_widget_get_mapped(native_switch)) << "shown on the window's page";

    // Setting the widget's property sends the value from the switch to the signal; the set(false)
    // below sends one the other way, from the signal to the same switch.
    gtk_switch_set_active(GTK_SWITCH(native_switch), TRUE);
    settle();
    EXPECT_TRUE(sync.get_untracked());
    sync.set(false);
    settle();
    EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(native_switch)));
}

TEST_F(PanelDialogTest, ChoosingDarkInTheWindowStoresTheAppearance) {
    // The directory is declared before the variables that point to it, so it is destroyed after
    // them. Both are in place before the window is shown and the picker first reads the
    // preference.
    kuv::testing::TempDir dir;
    kuv::testing::ScopedEnv env{{"KUV_PREFS_DIR", dir.path().string()}, {"KUV_APP_ID", "test.dialog"},
                                {"KUV_THEME", std::nullopt}};
    show(Preferences{}.group(SettingsGroup("general", "General").row(theme_picker())));
    GtkWidget* dark = button_labelled(row("Appearance"), "Dark");
    ASSERT_NE(dark, nullptr);
    g_signal_emit_by_name(dark, "clicked");
    settle();
    // The choice is checked twice: as the value the program sees in the signal, and as the text
    // written to the store under its key.
    EXPECT_EQ(APPEARANCE_PREFERENCE.signal().get_untracked(), ColorScheme::Dark);
    EXPECT_EQ(preferences::FileStore::get("kuv.appearance"), "dark");
}

TEST_F(PanelDialogTest, PagesSwitchFromTheSignalAndFromTheUserWithoutAnEcho) {
    show(Preferences{}
             .group(SettingsGroup("general", "General").row(SettingsRow::info("Version", "1.0")))
             .group(SettingsGroup("sync", "Sync").row(SettingsRow::info("Server", "none"))));
    std::vector<std::string> selections;
    with_owner(owner, [&] {
        // The effect runs once on creation and records "general", then once for each change. The
        // program's switch adds "sync" and the user's adds "general", which makes three entries; a
        // switch echoed back by the window would show up as an extra one.
        create_effect([&, selected = registry->selected_group] { selections.push_back(selected.get()); });
    });
    registry->selected_group.set("sync");
    settle();
    EXPECT_STREQ(adw_preferences_window_get_visible_page_name(dialog()), "sync");

    adw_preferences_window_set_visible_page_name(dialog(), "general");
    settle();
    EXPECT_EQ(registry->selected_group.get_untracked(), "general");
    EXPECT_EQ(selections, (std::vector<std::string>{"general", "sync", "general"}));
}

TEST_F(PanelDialogTest, ASubpageIsTheWindowsSubpageAndItsContentEndsWhenClosed) {
    auto source = create_signal(owner, 0);
    int runs = 0;
    show(Preferences{}.group(SettingsGroup("general", "General")
                                 .row(SettingsRow::subpage("More", counted_content("Inside", "inside", source, runs)))));
    g_signal_emit_by_name(row("More"), "activated");
    settle();
    // The sub-page need not be complete after one settle, so the loop keeps settling until its
    // text is found.
    ASSERT_TRUE(run_until([&] {
        settle();
        return shows_text("Inside");
    }));
    GtkWidget* content = find_widget(window, [](GtkWidget* each) {
        return GTK_IS_LABEL(each) && gtk_label_get_text(GTK_LABEL(each)) == std::string("Inside");
    });
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(content); })) << "presented over the pages";
    EXPECT_EQ(runs, 1);

    press_back("Inside");
    // The content may stay mounted for a while after the click, until the window has finished
    // closing the sub-page, so this waits for its element to go instead of checking at once.
    ASSERT_TRUE(run_until([&] {
        settle();
        return !tree::find_by_element_id("inside");
    })) << "the content is unmounted once the window closed its sub-page";
    EXPECT_FALSE(shows_text("Inside"));
    // A surviving effect would run again here and bring the count to 2.
    source.set(1);
    settle();
    EXPECT_EQ(runs, 1) << "the content's effects ended with it";

    // The row must work a second time: the content from the first visit is gone, so it has to be
    // built anew.
    g_signal_emit_by_name(row("More"), "activated");
    ASSERT_TRUE(run_until([&] {
        settle();
        return tree::find_by_element_id("inside").has_value();
    })) << "the row opens it again";
}

TEST_F(PanelDialogTest, ASecondSubpageLeavesTheFirstUntilThatIsClosedToo) {
    auto source = create_signal(owner, 0);
    int first_runs = 0;
    int second_runs = 0;
    show(Preferences{}.group(SettingsGroup("general", "General").row(SettingsRow::info("Version", "1.0"))));
    // Pushed straight through the registry, with no row involved; the result tells whether the
    // window took the page.
    ASSERT_TRUE(push_settings_subpage(registry, "First", shared(counted_content("First page", "first", source, first_runs))));
    settle();
    ASSERT_TRUE(
        push_settings_subpage(registry, "Second", shared(counted_content("Second page", "second", source, second_runs))));
    ASSERT_TRUE(run_until([&] {
        settle();
        return shows_text("Second page");
    }));

    // The text picks out which page's back button is pressed, as both sub-pages are open at this
    // point.
    press_back("Second page");
    ASSERT_TRUE(run_until([&] {
        settle();
        return !tree::find_by_element_id("second");
    }));
    EXPECT_TRUE(tree::find_by_element_id("first").has_value()) << "the page under it stays";
    source.set(1);
    settle();
    // The first page's effect ran once when it was built and once for set(1), which makes 2. The
    // second page was already closed by then and stays at 1.
    EXPECT_EQ(first_runs, 2);
    EXPECT_EQ(second_runs, 1);

    press_back("First page");
    ASSERT_TRUE(run_until([&] {
        settle();
        return !tree::find_by_element_id("first");
    }));
}

} // namespace
} // namespace kuv::settings
