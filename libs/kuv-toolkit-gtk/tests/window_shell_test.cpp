/*
 * Builds real application windows and checks their widget structure, their sizes and the events
 * they report. Most tests call build_window with a configuration and an optional node key, then
 * read the result back from GTK, from the window's entry or from an EventRecorder, which has to
 * exist before the events it should catch. Another group opens its window through NativeTree and
 * changes it with state requests, so the same sizing rules are checked along both paths. Sizes in
 * a configuration or request are about the content, and where a header bar stands above it, its
 * height is added for minimum sizes and for later size requests.
 */
#include "app_fixture.hpp"

#include "lib/toolkit_state.hpp"
#include "shell/shell_state.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include <cmath>
#include <string>

namespace {

using kuv::gtk::testing::AppTest;
using kuv::gtk::testing::EventRecorder;
using kuv::gtk::testing::run_until;

// Accepts null, so a missing child shows up as a readable mismatch against the expected type name.
std::string type_name(GtkWidget* widget) { return widget ? G_OBJECT_TYPE_NAME(widget) : "(none)"; }

// Leaves the other fields at their defaults, which give the standard window with a header bar.
kuv::AppConfig config_of(double width, double height) {
    kuv::AppConfig config;
    config.title = "Planner";
    config.default_size = {width, height};
    return config;
}

// Style 1 lays the window controls over the content and style 2 shows no title bar, as the tests
// below expect.
kuv::AppConfig config_with_title_bar(std::uint8_t style) {
    auto config = config_of(500, 400);
    config.title_bar_style = style;
    return config;
}

// Measured for an unconstrained width (-1), so it works on a window that was never shown and has
// no allocated sizes yet.
int natural_height(GtkWidget* widget) {
    int natural = 0;
    gtk_widget_measure(widget, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
    return natural;
}

// Windows made through build() are destroyed after the test. A test that destroys a window itself
// has to call kuv::gtk::build_window directly, or TearDown would destroy it a second time.
class WindowShell : public AppTest {
protected:
    void TearDown() override {
        for (GtkWindow* window : m_windows) gtk_window_destroy(window);
    }
    // Without a node the window's entry and events carry kuv::no_target; with one they carry that
    // number.
    kuv::gtk::BuiltWindow build(const kuv::AppConfig& config, std::optional<std::uint64_t> node = std::nullopt) {
        auto built = kuv::gtk::build_window(application, config, node);
        m_windows.push_back(built.window);
        return built;
    }

private:
    std::vector<GtkWindow*> m_windows;
};

// The expected nesting is a box holding the header bar and a toast overlay, then a cell inside the
// overlay, and the content host inside the cell.
TEST_F(WindowShell, TheStandardWindowHasAHeaderBarAboveTheContentHost) {
    EventRecorder recorder;
    const auto built = build(config_of(640, 480));
    GtkWidget* window = GTK_WIDGET(built.window);
    EXPECT_EQ(type_name(window), "AdwApplicationWindow");
    EXPECT_STREQ(gtk_window_get_title(built.window), "Planner");

    GtkWidget* column = adw_application_window_get_content(ADW_APPLICATION_WINDOW(window));
    ASSERT_TRUE(GTK_IS_BOX(column));
    EXPECT_EQ(type_name(gtk_widget_get_first_child(column)), "AdwHeaderBar");
    EXPECT_EQ(gtk_widget_get_first_child(column), built.header_bar);
    GtkWidget* toasts = gtk_widget_get_next_sibling(built.header_bar);
    EXPECT_EQ(type_name(toasts), "AdwToastOverlay");
    GtkWidget* cell = adw_toast_overlay_get_child(ADW_TOAST_OVERLAY(toasts));
    EXPECT_EQ(type_name(cell), "KuvCell");
    EXPECT_EQ(type_name(built.content_host), "GtkFixed");
    EXPECT_EQ(gtk_widget_get_parent(built.content_host), cell);

    gtk_window_present(built.window);
    // Real sizes exist only once the window is shown, and the first resize event is the sign that
    // the content has been laid out.
    ASSERT_TRUE(run_until([&] { return !recorder.of<kuv::ev::ContentResized>().empty(); }));
    // The surface has the configured size; the widget is that less the frame GTK draws around it.
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    EXPECT_EQ(gdk_surface_get_width(surface), 640);
    EXPECT_EQ(gdk_surface_get_height(surface), 480);
    const int width = gtk_widget_get_width(window);
    const int height = gtk_widget_get_height(window);
    // A loose bound, because the width of the frame depends on the theme. The later checks use the
    // measured width instead of 640.
    EXPECT_GT(width, 600);
    const int header = gtk_widget_get_height(built.header_bar);
    EXPECT_GT(header, 20);
    EXPECT_EQ(kuv::gtk::title_bar_height(built.window), header);
    // The content host fills what the header bar leaves.
    const int content_height = gtk_widget_get_height(built.content_host);
    graphene_rect_t bounds;
    // Both rectangles are taken relative to the window, so the host's top can be compared with the
    // bar's bottom edge directly.
    ASSERT_TRUE(gtk_widget_compute_bounds(built.content_host, window, &bounds));
    EXPECT_EQ(gtk_widget_get_width(built.content_host), width);
    graphene_rect_t bar;
    ASSERT_TRUE(gtk_widget_compute_bounds(built.header_bar, window, &bar));
    EXPECT_EQ(bounds.origin.y, bar.origin.y + bar.size.height) << "right below the header bar";
    EXPECT_EQ(bounds.origin.y + content_height, height) << "down to the window's bottom";
    const auto resized = recorder.of<kuv::ev::ContentResized>();
    EXPECT_EQ(resized.front().first, kuv::no_target);
    // Compared with the last event, since more than one may arrive before the layout comes to
    // rest.
    EXPECT_EQ(resized.back().second,
              (kuv::ev::ContentResized{static_cast<double>(width), static_cast<double>(content_height)}));

    const auto found = kuv::gtk::window_of(built.content_host);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->window, built.window);
    EXPECT_EQ(found->header_bar, built.header_bar);
    const auto entry = kuv::gtk::window_entry_for(built.window);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->node_key, kuv::no_target);
}

// The header bar is still built here, but it serves as the measure for the reserved height and
// does not take space above the content.
TEST_F(WindowShell, OverlayControlsReserveTheHeaderHeightInsteadOfABar) {
    const auto built = build(config_with_title_bar(1));
    GtkWidget* overlay = adw_application_window_get_content(ADW_APPLICATION_WINDOW(built.window));
    ASSERT_TRUE(GTK_IS_OVERLAY(overlay));
    int controls = 0;
    // Counts the boxes that begin with window controls. A box without children is passed over, as
    // the type check is false for null.
    for (GtkWidget* child = gtk_widget_get_first_child(overlay); child; child = gtk_widget_get_next_sibling(child))
        if (GTK_IS_BOX(child) && GTK_IS_WINDOW_CONTROLS(gtk_widget_get_first_child(child))) ++controls;
    EXPECT_EQ(controls, 2);
    const int natural = natural_height(built.header_bar);
    // A bar that measures nothing falls back to 47, while one that measures 40 gives 40.
    EXPECT_EQ(kuv::gtk::overlay_title_bar_inset(built.window), natural < 1 ? 47.0 : natural);
    // The two heights are separate answers: the inset tells what the controls cover, and the title
    // bar height tells what is taken away from the content, which is nothing here.
    EXPECT_EQ(kuv::gtk::title_bar_height(built.window), 0.0);
    EXPECT_FALSE(kuv::gtk::window_of(built.content_host));
}

TEST_F(WindowShell, AnyOtherStyleShowsNoTitleBar) {
    const auto built = build(config_with_title_bar(2));
    GtkWidget* column = adw_application_window_get_content(ADW_APPLICATION_WINDOW(built.window));
    ASSERT_TRUE(GTK_IS_BOX(column));
    EXPECT_EQ(type_name(gtk_widget_get_first_child(column)), "AdwToastOverlay");
    // No value at all, as opposed to an inset of zero, while the title bar height on the next line
    // is a plain 0.
    EXPECT_FALSE(kuv::gtk::overlay_title_bar_inset(built.window));
    EXPECT_EQ(kuv::gtk::title_bar_height(built.window), 0.0);
}

TEST_F(WindowShell, ChromeFollowsTheConfiguration) {
    auto config = config_of(500, 400);
    config.min_size = kuv::Size{400, 300};
    config.resizable = false;
    config.decorated = false;
    config.background_style = kuv::kTransparentBackground;
    const auto built = build(config);
    int width = 0, height = 0;
    gtk_widget_get_size_request(GTK_WIDGET(built.window), &width, &height);
    EXPECT_EQ(width, 400);
    // The minimum is asked for the content, so the window's own is larger by the bar: with a bar
    // 46 high, 300 becomes 346. The width is passed on unchanged.
    EXPECT_EQ(height, 300 + natural_height(built.header_bar));
    EXPECT_FALSE(gtk_window_get_resizable(built.window));
    EXPECT_FALSE(gtk_window_get_decorated(built.window));
    EXPECT_TRUE(gtk_widget_has_css_class(GTK_WIDGET(built.window), "kuv-transparent"));
}

TEST_F(WindowShell, ASecondaryWindowReportsItsSizeToItsNode) {
    EventRecorder recorder;
    const auto built = build(config_of(300, 200), 42);
    gtk_window_present(built.window);
    ASSERT_TRUE(run_until([&] { return !recorder.of<kuv::ev::ContentResized>().empty(); }));
    EXPECT_EQ(recorder.of<kuv::ev::ContentResized>().front().first, 42u);
    EXPECT_EQ(kuv::gtk::window_entry_for(built.window)->node_key, 42u);
}

// The second argument of window_state_changed forces a report. Without it, a state equal to the
// last known one is kept quiet.
TEST_F(WindowShell, ForcedStateReportsSettleTheCurrentState) {
    EventRecorder recorder;
    kuv::log::set_threshold(kuv::log::Level::Debug);
    kuv::log::Capture capture;
    const auto built = build(config_of(300, 200), 7);
    kuv::gtk::window_state_changed(built.window, false);
    EXPECT_TRUE(recorder.of<kuv::ev::WindowStateChanged>().empty()) << "no change, not forced";
    kuv::gtk::window_state_changed(built.window, true);
    // One event for node 7 with state 0, which the log calls Normal.
    EXPECT_EQ(recorder.of<kuv::ev::WindowStateChanged>(),
              (std::vector<std::pair<std::uint64_t, kuv::ev::WindowStateChanged>>{{7, {0}}}));
    EXPECT_EQ(capture.messages("kuv_toolkit_gtk"), std::vector<std::string>{"gtk: window state settled at Normal"});

    // A display that never reports minimization leaves the framework's hint to say so.
    kuv::gtk::window_entry_for(built.window)->minimized_hint = true;
    // Not forced, yet reported: the hint turns the state from 0 into 1, and a real change is
    // logged as "now" where a forced report says "settled at".
    kuv::gtk::window_state_changed(built.window, false);
    EXPECT_EQ(recorder.of<kuv::ev::WindowStateChanged>().back().second.state, 1);
    EXPECT_EQ(capture.messages("kuv_toolkit_gtk").back(), "gtk: window state now Minimized");
    kuv::log::set_threshold(kuv::log::Level::Info);
}

TEST_F(WindowShell, AStateRequestReportsTheSettledStateASecondLater) {
    EventRecorder recorder;
    kuv::log::set_threshold(kuv::log::Level::Debug);
    kuv::log::Capture capture;
    const auto built = build(config_of(300, 200), 9);
    gtk_window_present(built.window);
    // The window is already in the requested state, so GTK has no change to announce. The event
    // awaited below comes from the delayed report that the request sets up.
    kuv::gtk::request_window_state(built.window, kuv::gtk::WindowState::Normal);
    EXPECT_TRUE(recorder.of<kuv::ev::WindowStateChanged>().empty()) << "nothing changed yet";
    // The limit is far above the second the report takes, so that a slow machine does not fail the
    // test.
    ASSERT_TRUE(run_until([&] { return !recorder.of<kuv::ev::WindowStateChanged>().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(recorder.of<kuv::ev::WindowStateChanged>(),
              (std::vector<std::pair<std::uint64_t, kuv::ev::WindowStateChanged>>{{9, {0}}}));
    EXPECT_EQ(capture.messages("kuv_toolkit_gtk").back(), "gtk: window state settled at Normal");
    kuv::log::set_threshold(kuv::log::Level::Info);
}

// Each wanted state must bring the window back on screen, not just Normal.
TEST_F(WindowShell, AStateRequestPresentsAWindowThatCountsAsMinimized) {
    struct Case {
        const char* name;
        kuv::gtk::WindowState wanted;
    };
    for (const Case& c : {Case{"normal", kuv::gtk::WindowState::Normal}, Case{"maximized", kuv::gtk::WindowState::Maximized},
                          Case{"fullscreen", kuv::gtk::WindowState::Fullscreen}}) {
        SCOPED_TRACE(c.name);
        // A new window for each case, because the request makes the window visible and the next
        // case has to start from a hidden one.
        const auto built = build(config_of(300, 200), 11);
        // Minimized by the framework on a display that never says so: only the hint knows.
        kuv::gtk::window_entry_for(built.window)->minimized_hint = true;
        ASSERT_FALSE(gtk_widget_get_visible(GTK_WIDGET(built.window)));
        kuv::gtk::request_window_state(built.window, c.wanted);
        EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(built.window)));
    }
    // The counterpart: just as invisible as the windows above but without the hint, so a request
    // for Normal must leave it hidden.
    const auto hidden = build(config_of(300, 200), 12);
    kuv::gtk::request_window_state(hidden.window, kuv::gtk::WindowState::Normal);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(hidden.window))) << "a window that is not minimized is not presented";
}

// A window opened through the tree, as the framework opens its windows.
class TreeWindow : public WindowShell {
protected:
    void SetUp() override {
        WindowShell::SetUp();
        // The tree is constructed without an application, so the one to open windows for is put
        // into the toolkit's state before present_window is called.
        kuv::gtk::detail::toolkit_state().application = kuv::gtk::WeakRef<GApplication>(G_APPLICATION(application));
        auto description = config_of(300, 200);
        // Kept off screen, so that a test can set sizes first and decide itself when to show the
        // window.
        description.start_hidden = true;
        const auto presented = tree.present_window(description, 0);
        ASSERT_EQ(presented.outcome, kuv::WindowOutcome::Created);
        root = presented.root;
        // The tree hands out a node id and not the window, so the window is reached as the root of
        // the widget tree that the node's view sits in.
        window = GTK_WINDOW(gtk_widget_get_root(static_cast<GtkWidget*>(tree.native_view(root)->get())));
        // A missing height becomes -1, so the assertion below rejects it together with a height of
        // 0.
        header = static_cast<int>(kuv::gtk::title_bar_height(window).value_or(-1));
        ASSERT_GT(header, 0);
    }
    void TearDown() override {
        // Null if SetUp stopped at an assertion before the window was found.
        if (window) gtk_window_destroy(window);
        // The state outlives this fixture, so the application is taken out of it again for the
        // tests that follow.
        kuv::gtk::detail::toolkit_state().application = {};
        WindowShell::TearDown();
    }

    kuv::gtk::NativeTree tree;
    kuv::NodeId root;
    GtkWindow* window = nullptr;
    // Height of the header bar, read while the window is still hidden; the expected window heights
    // below add it to the content's.
    int header = 0;
};

TEST_F(TreeWindow, ASizeRequestSizesTheContentBelowTheHeaderBar) {
    struct Case {
        double width, height;
        int shown_width, shown_height;
    };
    for (const Case& c : {Case{800.4, 600.5, 800, 601 + header}, Case{std::nan(""), 1e12, 0, 2147483647}}) {
        SCOPED_TRACE(c.width);
        tree.set_window_state(root, kuv::WindowSizeRequest{c.width, c.height});
        int width = 0, height = 0;
        // The default size is what a window that has not been shown holds of a request; it has no
        // real size yet.
        gtk_window_get_default_size(window, &width, &height);
        EXPECT_EQ(width, c.shown_width);
        EXPECT_EQ(height, c.shown_height);
    }
}

// What stands around the content besides the header bar (here the frame GTK
// draws around a window) is added once the window is shown, so the content
// gets exactly the size asked for and a size read from it comes back alike.
TEST_F(TreeWindow, AShownWindowGivesItsContentExactlyTheSizeAskedFor) {
    // Requested before the window is shown, when the frame's extent is not yet part of the window.
    // The size therefore has to be corrected on showing, which is why the check polls.
    tree.set_window_state(root, kuv::WindowSizeRequest{500, 300});
    gtk_window_present(window);
    GtkWidget* content = static_cast<GtkWidget*>(tree.native_view(root)->get());
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_width(content) == 500 && gtk_widget_get_height(content) == 300; }))
        << gtk_widget_get_width(content) << " by " << gtk_widget_get_height(content);
}

TEST_F(TreeWindow, OptionsSetAfterTheWindowWasMadeReachIt) {
    tree.set_window_state(root, kuv::WindowMinimumSizeRequest{400, 300});
    int width = 0, height = 0;
    gtk_widget_get_size_request(GTK_WIDGET(window), &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300 + header);
    // An empty request takes the minimum away: both sides return to -1, GTK's value for unset, and
    // the header height is not added to it.
    tree.set_window_state(root, kuv::WindowMinimumSizeRequest{});
    gtk_widget_get_size_request(GTK_WIDGET(window), &width, &height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);

    using kuv::WindowFlag;
    tree.set_window_state(root, kuv::WindowFlagRequest{WindowFlag::Resizable, false});
    EXPECT_FALSE(gtk_window_get_resizable(window));
    tree.set_window_state(root, kuv::WindowFlagRequest{WindowFlag::Closable, false});
    EXPECT_FALSE(gtk_window_get_deletable(window));
    tree.set_window_state(root, kuv::WindowFlagRequest{WindowFlag::Minimizable, false});
    tree.set_window_state(root, kuv::WindowFlagRequest{WindowFlag::Maximizable, false});
    // These two flags are read from the shell's own record of the window, where the flags before
    // them could be read back from GTK.
    const auto shell = kuv::gtk::detail::window_shell_for(window);
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->minimizable);
    EXPECT_FALSE(shell->maximizable);
    tree.set_window_state(root, kuv::WindowFlagRequest{WindowFlag::Visible, true});
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
    tree.set_window_state(root, kuv::WindowFlagRequest{WindowFlag::Visible, false});
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
}

// The first window is built without the fixture's build(), since the test destroys it itself.
// Looking up the second must then get past the entry of a window that is gone.
TEST_F(WindowShell, EntriesOfDestroyedWindowsAreSkipped) {
    const auto first = kuv::gtk::build_window(application, config_of(300, 200), 1);
    const auto second = build(config_of(300, 200), 2);
    gtk_window_destroy(first.window);
    EXPECT_EQ(kuv::gtk::window_entry_for(second.window)->node_key, 2u);
    // A plain GTK window that build_window did not make has no entry, and the lookup answers with
    // an empty result.
    GtkWidget* stranger = gtk_window_new();
    EXPECT_FALSE(kuv::gtk::window_entry_for(GTK_WINDOW(stranger)));
    gtk_window_destroy(GTK_WINDOW(stranger));
}

// The same rules as for requests through the tree, here applied straight to a window that was
// built without one.
TEST_F(WindowShell, WindowOptionsCountTheHeaderBar) {
    const auto built = build(config_of(300, 200));
    // Measured instead of read from the allocation, because this window has not been shown.
    const int header = natural_height(built.header_bar);
    kuv::gtk::apply_window_option(built.window, kuv::gtk::window_option::DefaultSize{800, 600});
    int width = 0, height = 0;
    gtk_window_get_default_size(built.window, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600 + header);
    kuv::gtk::apply_window_option(built.window, kuv::gtk::window_option::MinimumSize{400, 300});
    gtk_widget_get_size_request(GTK_WIDGET(built.window), &width, &height);
    EXPECT_EQ(height, 300 + header);
    // Without a size the minimum is cleared to -1 by -1, with no header height left over.
    kuv::gtk::apply_window_option(built.window, kuv::gtk::window_option::MinimumSize{});
    gtk_widget_get_size_request(GTK_WIDGET(built.window), &width, &height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    // The not-a-number width ends as 0 and the huge height at the largest int.
    kuv::gtk::apply_window_option(built.window, kuv::gtk::window_option::DefaultSize{std::nan(""), 1e12});
    gtk_window_get_default_size(built.window, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 2147483647);
    // Puts an ordinary size back before the window is made visible below, so that it is not shown
    // with a height of 2147483647.
    kuv::gtk::apply_window_option(built.window, kuv::gtk::window_option::DefaultSize{800, 600});
    kuv::gtk::apply_window_option(built.window, kuv::gtk::window_option::Closable{false});
    EXPECT_FALSE(gtk_window_get_deletable(built.window));
    kuv::gtk::apply_window_option(built.window, kuv::gtk::window_option::Visible{true});
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(built.window)));
    kuv::gtk::apply_window_option(built.window, kuv::gtk::window_option::Visible{false});
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(built.window)));
}

TEST_F(WindowShell, TheVirtualDisplayListsOneMainMonitor) {
    const auto monitors = kuv::gtk::monitor_list();
    ASSERT_FALSE(monitors.empty());
    EXPECT_TRUE(monitors[0].main);
    EXPECT_GT(monitors[0].width, 0);
    // The main monitor comes first and is the single one marked so, however many the display has.
    for (std::size_t i = 1; i < monitors.size(); ++i) EXPECT_FALSE(monitors[i].main);
}

// The screens come as type-erased values, and asking for a MonitorInfo gives null if one holds
// another type. Neither a window nor a node is needed to list them.
TEST_F(WindowShell, TheTreeListsTheMonitorsAsScreens) {
    kuv::gtk::NativeTree tree;
    const auto screens = tree.screens();
    ASSERT_EQ(screens.size(), kuv::gtk::monitor_list().size());
    const auto* first = screens.at(0).get<kuv::gtk::MonitorInfo>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->main);
    EXPECT_FALSE(first->id.empty());
    EXPECT_GT(first->height, 0);
}

} // namespace
