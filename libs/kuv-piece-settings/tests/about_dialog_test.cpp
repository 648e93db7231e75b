// The toolkit's About window, filled from the About record, on the virtual display.
#include <kuv/localization/localizer.hpp>
#include <kuv/piece-settings-gtk/about_dialog.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/window/windows.hpp>

#include <adwaita.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gtk_fixture.hpp"

namespace kuv::settings::gtk {
namespace {

// Puts the registry together by hand, so these tests install no preferences. The values are
// matched by position, and the two closing flags look alike, so a change to the order in
// SettingsRegistry has to be followed here with care.
SettingsRegistry registry_with(std::optional<AboutInfo> about) {
    return SettingsRegistry{{}, std::move(about), Text(std::string("Preferences")), Signal<std::string>(std::string()),
                            Signal<std::vector<SettingsPage>>({}), false, false};
}

// GTK getters may return null, and a std::string made from null is undefined behaviour. The marker
// also keeps null apart from an empty text: a null version compared with "" fails instead of
// passing.
std::string text_or_none(const char* text) { return text ? text : "<none>"; }

class AboutWindowTest : public kuv::gtk::testing::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        // The checks below compare English texts such as "Debugging Information", so the language
        // must not depend on the machine.
        localization::set_locale("en");
    }
    // Takes the window built for the record and destroys it after the check.
    template <class Check>
    void with_window(std::optional<AboutInfo> about, Check check) {
        // A null window ends only this helper, not the test that called it. In the same way a
        // fatal check inside the callback leaves just the callback, so the window is still
        // destroyed afterwards. GTK holds its own reference to a toplevel, so letting go of the
        // pointer would not close it.
        GtkWindow* window = build_about_window(registry_with(std::move(about)));
        ASSERT_NE(window, nullptr);
        check(ADW_ABOUT_WINDOW(window));
        gtk_window_destroy(window);
    }
};

// Without a name of its own the record shows the name the program runs
// under: the framework's default title when nothing configured another.
TEST_F(AboutWindowTest, ARecordWithoutNameShowsTheProgramsNameWithVersionAndBuild) {
    with_window(AboutInfo::of_build("1.0.2", "63"), [](AdwAboutWindow* about) {
        EXPECT_STREQ(adw_about_window_get_application_name(about), "Kuv");
        EXPECT_STREQ(adw_about_window_get_version(about), "1.0.2 (63)");
    });
}

TEST_F(AboutWindowTest, TheVersionComesFromTheRecordOrTheApplication) {
    struct Case {
        const char* name;
        std::optional<std::string> version, build, app_version;
        std::string shown;
    };
    // The second case has no version in the record, so 3.0 comes from the application and the
    // build 9 follows in brackets: "3.0 (9)". In the third case a build without a version is
    // dropped, and the getter gives an empty text rather than null.
    for (const Case& c : {Case{"an empty build is left out", "2.1", "", std::nullopt, "2.1"},
                          Case{"the application's version stands in", std::nullopt, "9", "3.0", "3.0 (9)"},
                          Case{"no version at all: none, and no build", std::nullopt, "9", std::nullopt, ""}}) {
        SCOPED_TRACE(c.name);
        // Set again in every pass, so the 3.0 of the second case cannot stand in for the missing
        // version of the third.
        windows::set_app_config(c.app_version ? AppConfig{}.with_version(*c.app_version) : AppConfig{});
        AboutInfo about;
        about.version = c.version;
        about.build = c.build;
        with_window(about, [&](AdwAboutWindow* window) {
            EXPECT_EQ(text_or_none(adw_about_window_get_version(window)), c.shown);
        });
    }
    // Leaves an empty configuration behind whichever case comes last in the list.
    windows::set_app_config(AppConfig{});
}

TEST_F(AboutWindowTest, TheWebsiteLinkTaglineCopyrightAndIconAreShown) {
    // Has to be in place before with_window builds the window, and lasts until the test ends.
    const kuv::testing::ScopedEnv icon{{"KUV_ICON_NAME", std::string("org.example.Planner")}};
    // Forum is added before Website on purpose of the check below: taking simply the first link
    // would yield the forum's address.
    AboutInfo about = AboutInfo::of_build("1.0.2", "63")
                          .link(std::string("Forum"), "https://example.org/forum")
                          .link(std::string("Website"), "https://example.org");
    about.name = Text(std::string("Planner"));
    about.tagline = Text(std::string("Tasks and notes"));
    about.copyright = Text(std::string("© The authors"));
    about.acknowledgements = Text(std::string("Ada\nGrace\n"));
    about.licenses = Text(std::string("Free to use."));
    with_window(about, [](AdwAboutWindow* window) {
        EXPECT_STREQ(adw_about_window_get_application_name(window), "Planner");
        EXPECT_STREQ(adw_about_window_get_website(window), "https://example.org") << "the link labelled Website";
        EXPECT_STREQ(adw_about_window_get_comments(window), "Tasks and notes");
        EXPECT_STREQ(adw_about_window_get_copyright(window), "© The authors");
        EXPECT_STREQ(adw_about_window_get_application_icon(window), "org.example.Planner");
    });
}

TEST_F(AboutWindowTest, AnEmptyIconNameSetsNoIcon) {
    const kuv::testing::ScopedEnv icon{{"KUV_ICON_NAME", std::string()}};
    with_window(AboutInfo::of_build("1.0.2", "63"), [](AdwAboutWindow* window) {
        EXPECT_EQ(text_or_none(adw_about_window_get_application_icon(window)), "");
    });
}

// What libadwaita's About window leaves to a class is named or left out: a
// screen reader hears its text views by their pages' titles and its lists
// by the window's, and passes the arrows in its rows by.
TEST_F(AboutWindowTest, TextViewsAndListsAreNamedAndTheRowsArrowsLeftOut) {
    // The GTK check returns null on a match and otherwise a newly allocated description of the
    // difference, which the caller frees. The expected value is passed as a variadic argument, so
    // nothing converts it: it must be a plain C string.
    const auto label_is = [](GtkWidget* widget, const char* name) {
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name);
        const bool same = mismatch == nullptr;
        g_free(mismatch);
        return same;
    };
    AboutInfo about = AboutInfo::of_build("1.0.2", "63").link(std::string("Website"), "https://example.org");
    with_window(about, [&](AdwAboutWindow* window) {
        std::vector<GtkWidget*> views, lists, images;
        kuv::gtk::testing::collect_of_type(GTK_WIDGET(window), GTK_TYPE_TEXT_VIEW, views);
        kuv::gtk::testing::collect_of_type(GTK_WIDGET(window), GTK_TYPE_LIST_BOX, lists);
        kuv::gtk::testing::collect_of_type(GTK_WIDGET(window), GTK_TYPE_IMAGE, images);
        // Guards the two indexed reads below. They also rely on the order in which the widgets are
        // collected.
        ASSERT_EQ(views.size(), 2U);
        EXPECT_TRUE(label_is(views[0], "Debugging Information"));
        EXPECT_TRUE(label_is(views[1], "What\u2019s New"));
        // With no list at all the loop below would pass without checking anything.
        ASSERT_FALSE(lists.empty());
        for (GtkWidget* list : lists) EXPECT_TRUE(gtk_test_accessible_has_property(GTK_ACCESSIBLE(list), GTK_ACCESSIBLE_PROPERTY_LABEL));
        std::size_t row_images = 0;
        for (GtkWidget* image : images) {
            // Images outside list rows are not the subject here, so they are neither counted nor
            // checked.
            if (!gtk_widget_get_ancestor(image, GTK_TYPE_LIST_BOX_ROW)) continue;
            ++row_images;
            // Hidden here concerns assistive technology only; the arrow is still drawn.
            char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(image), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE);
            // The message is streamed only when the check fails, so a null mismatch is never
            // printed.
            EXPECT_TRUE(mismatch == nullptr) << mismatch;
            g_free(mismatch);
        }
        EXPECT_GT(row_images, 0U);
    });
}

TEST_F(AboutWindowTest, NoRecordBuildsNothing) {
    EXPECT_EQ(build_about_window(registry_with(std::nullopt)), nullptr);
}

TEST_F(AboutWindowTest, WithNoWindowShownTheAboutWindowStandsAlone) {
    present_about_window(registry_with(AboutInfo::of_build("1.0.2", "63")));
    GtkWindow* shown = nullptr;
    // Presenting returns no window, so the loop runs until a visible About window turns up among
    // the toplevels. The assertion stops the test on a timeout, before the null pointer is used.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* item = toplevels; item; item = item->next)
            if (ADW_IS_ABOUT_WINDOW(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
                shown = GTK_WINDOW(item->data);
        // Only the list itself belongs to the caller; the windows in it do not.
        g_list_free(toplevels);
        return shown != nullptr;
    }));
    EXPECT_EQ(gtk_window_get_transient_for(shown), nullptr);
    gtk_window_destroy(shown);
}

} // namespace
} // namespace kuv::settings::gtk
