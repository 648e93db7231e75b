// Windows opened beside the main one (About, the settings' pages): a size
// asked for is their content's, and the user leaving the program from one
// of them, or coming back to it, is told to the framework as from the main
// window.
#include "main_window_fixture.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/core/lifecycle.hpp>
#include <kuv/toolkit-gtk/testing/foreign_window.hpp>
#include <kuv/toolkit-gtk/testing/widget_point.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include <cmath>
#include <vector>

namespace kuv::gtk::testing {
namespace {

class SecondaryWindows : public MainWindowTest {
protected:
    void TearDown() override {
        for (GtkWindow* window : m_opened)
            if (is_open(window)) gtk_window_destroy(window);
        MainWindowTest::TearDown();
    }

    // A top-level window beside the main one, shown; its root in `root`.
    GtkWindow* open(NodeId& root) {
        AppConfig description;
        description.title = "About";
        description.default_size = {360, 480};
        const WindowPresentation presented = tree->present_window(description, 0);
        EXPECT_EQ(presented.outcome, WindowOutcome::Created);
        root = presented.root;
        content = static_cast<GtkWidget*>(tree->native_view(root)->get());
        auto* window = GTK_WINDOW(gtk_widget_get_root(content));
        m_opened.push_back(window);
        EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
        return window;
    }

    static bool is_open(GtkWindow* window) {
        GList* windows = gtk_window_list_toplevels();
        const bool open = g_list_find(windows, window) != nullptr;
        g_list_free(windows);
        return open;
    }

    static std::vector<LifecyclePhase> phases(const EventRecorder& recorder) {
        std::vector<LifecyclePhase> told;
        for (const auto& [key, lifecycle] : recorder.of<ev::Lifecycle>()) told.push_back(static_cast<LifecyclePhase>(lifecycle.phase));
        return told;
    }

    GtkWidget* content = nullptr;

private:
    std::vector<GtkWindow*> m_opened;
};

// Closing a window beside the main one through the tree takes the window
// away with the nodes it showed.
TEST_F(SecondaryWindows, AWindowClosedThroughTheTreeGoesWithItsContent) {
    NodeId root;
    GtkWindow* window = open(root);
    tree->close_window(root);
    EXPECT_FALSE(tree->contains(root));
    EXPECT_FALSE(is_open(window)) << "the window stays open without its content";
    EXPECT_TRUE(tree->contains(tree->main_window())) << "the main window stays";
}

// A window fitted to its content (About, a settings page) is not one
// header bar too short for it.
TEST_F(SecondaryWindows, AWindowResizedForItsContentAddsItsHeaderBarAndRoundsToWholePixels) {
    NodeId root;
    GtkWindow* about = open(root);
    const double header = title_bar_height(about).value_or(0);
    ASSERT_GT(header, 0);
    tree->resize_window(root, 800.4, 600.5);
    int width = 0, height = 0;
    gtk_window_get_default_size(about, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, std::lround(600.5 + header));
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_width(content) == 800 && gtk_widget_get_height(content) == 601; }))
        << "the content shows " << gtk_widget_get_width(content) << " by " << gtk_widget_get_height(content);
}

// Switching to another program from a window beside the main one, and back.
TEST_F(SecondaryWindows, LeavingTheProgramFromAnotherWindowAndComingBackAreToldOnceEach) {
    EventRecorder recorder;
    NodeId root;
    GtkWindow* about = open(root);
    const X11Input input;
    const unsigned long about_on_screen = surface_point(GTK_WIDGET(about)).window;
    input.focus(about_on_screen);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(about); }));
    ASSERT_TRUE(run_until([&] { return !phases(recorder).empty(); })) << "the program became active";
    EXPECT_EQ(phases(recorder).back(), LifecyclePhase::DidBecomeActive);

    recorder.events.clear();
    const ForeignWindow other;
    input.focus(other.id());
    ASSERT_TRUE(run_until([&] { return !gtk_window_is_active(about); }));
    ASSERT_TRUE(run_until([&] { return !phases(recorder).empty(); })) << "no word that the user left";
    ASSERT_TRUE(take_display_events());
    EXPECT_EQ(phases(recorder), std::vector{LifecyclePhase::WillResignActive});

    recorder.events.clear();
    input.focus(about_on_screen);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(about); }));
    ASSERT_TRUE(run_until([&] { return !phases(recorder).empty(); })) << "no word that the user came back";
    ASSERT_TRUE(take_display_events());
    EXPECT_EQ(phases(recorder), std::vector{LifecyclePhase::DidBecomeActive});
}

// A window beside the main one whose window controls float over its
// content keeps that content clear of them, as the main window does.
TEST_F(SecondaryWindows, AWindowWithOverlayControlsGivesItsContentTheirHeightAsSafeArea) {
    AppConfig description;
    description.title = "Notes";
    description.default_size = {360, 240};
    description.title_bar_style = 1;
    const WindowPresentation presented = tree->present_window(description, 0);
    ASSERT_EQ(presented.outcome, WindowOutcome::Created);
    auto* window = GTK_WINDOW(gtk_widget_get_root(static_cast<GtkWidget*>(tree->native_view(presented.root)->get())));
    const auto inset = overlay_title_bar_inset(window);
    ASSERT_TRUE(inset.has_value());
    EXPECT_EQ(ambient::signals(presented.root).safe_area.get_untracked().top, *inset);
    gtk_window_destroy(window);
}

// With no window active and the last active one hidden, a dialog stands
// over the window the program opened last that is still shown.
TEST_F(SecondaryWindows, ADialogWithoutAnActiveWindowStandsOverTheLastShownOne) {
    NodeId first_root, second_root;
    GtkWindow* first = open(first_root);
    GtkWindow* second = open(second_root);
    const X11Input input;
    input.focus(surface_point(GTK_WIDGET(second)).window);
    ASSERT_TRUE(run_until([&] { return gtk_window_is_active(second); }));
    const ForeignWindow other;
    input.focus(other.id());
    ASSERT_TRUE(run_until([&] { return !gtk_window_is_active(second); }));
    gtk_widget_set_visible(GTK_WIDGET(second), FALSE);

    AppConfig description;
    description.title = "Rename";
    description.default_size = {300, 120};
    const WindowPresentation presented = tree->present_window(description, 1);
    ASSERT_EQ(presented.outcome, WindowOutcome::Created);
    auto* dialog = GTK_WINDOW(gtk_widget_get_root(static_cast<GtkWidget*>(tree->native_view(presented.root)->get())));
    EXPECT_EQ(gtk_window_get_transient_for(dialog), first);
    gtk_window_destroy(dialog);
}

// A program asks which phases arrive before it counts on them: the two it
// was just told are among them, the phone's three are not.
TEST_F(SecondaryWindows, TheTreeSaysItDeliversEveryPhaseButTheOnesADesktopHasNot) {
    for (std::uint8_t code = 0; code <= 8; ++code) {
        const auto phase = *phase_from_code(code);
        SCOPED_TRACE(phase_name(phase));
        EXPECT_EQ(tree->lifecycle_supported(phase), code < 4 || code > 6);
    }
}

} // namespace
} // namespace kuv::gtk::testing
