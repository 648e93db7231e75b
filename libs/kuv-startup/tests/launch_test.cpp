// The program started for real in child processes: the main window shows
// the application's root view (a split navigation host with a navigation
// menu), and what a navigation host saved in the first run is what it finds
// in the second; a status item set before launch reaches the desktop, and
// only an item on the desktop keeps the program running without windows.
#include <kuv/core/app_config.hpp>
#include <kuv/core/layout_delegate.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/nav/nav_store.hpp>
#include <kuv/platform-linux/testing/test_bus.hpp>
#include <kuv/platform-linux/testing/test_watcher.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/startup/startup.hpp>
#include <kuv/testing/child_process.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/window/status.hpp>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace kuv {
namespace {

constexpr const char* child_marker = "KUV_LAUNCH_TEST_CHILD";
constexpr const char* status_child_marker = "KUV_LAUNCH_TEST_STATUS_CHILD";
constexpr const char* state_id = "main";

// Takes the size it is offered; its children are sized by the columns
// they are shown in.
class FillsOffer : public LayoutDelegate {
public:
    Size measure(Subview&, Children, Proposal proposal) const override {
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    }
    void place(Subview&, Children, Rect) const override {}
};

// Gives its own size to every child.
class FillsChildren final : public FillsOffer {
public:
    void place(Subview& subviews, Children children, Rect bounds) const override {
        for (NodeId child : children) subviews.place(child, {0, 0, bounds.width, bounds.height});
    }
};

// A page is sized by its column, not by the host's layout: like a window,
// it is a layout root that lays out its content when its column tells it
// its size.
NodeId add_page(NodeId host, NavPageProps props) {
    const NodeId page = create_child_with_state(host, "kuv.nav_page", AnyValue::make<NavPageProps>(std::move(props)),
                                                std::make_shared<FillsChildren>());
    tree::register_window(page);
    attach_node_handler(page, [page](const Event& event) {
        if (const auto* resized = event.get<ev::Resized>())
            tree::note_window_size_and_layout(page, resized->width, resized->height);
    });
    return page;
}

GtkWidget* find_widget(GtkWidget* root, const std::function<bool(GtkWidget*)>& test) {
    if (root == nullptr) return nullptr;
    if (test(root)) return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = find_widget(child, test)) return found;
    return nullptr;
}

// Whether GTK draws anything for the widget now (it draws nothing for a
// widget left without an allocation).
bool draws(GtkWidget* widget) {
    GdkPaintable* paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, gtk_widget_get_width(widget), gtk_widget_get_height(widget));
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    const bool drawn = node != nullptr;
    if (node) gsk_render_node_unref(node);
    g_object_unref(paintable);
    return drawn;
}

GtkWindow* main_window() {
    GtkApplication* application = GTK_APPLICATION(g_application_get_default());
    GList* windows = application ? gtk_application_get_windows(application) : nullptr;
    return windows ? GTK_WINDOW(windows->data) : nullptr;
}

// What the child saw, one "name=value" line each, then quits. The window
// settles over a few frames: it is looked at until the menu is drawn over
// the whole sidebar, for a few seconds at most.
void report_and_quit(std::optional<std::string> restored, int tries_left) {
    GtkWidget* sidebar = find_widget(GTK_WIDGET(main_window()), [](GtkWidget* widget) {
        return gtk_widget_has_css_class(widget, "sidebar-pane");
    });
    GtkWidget* menu = find_widget(sidebar, [](GtkWidget* widget) {
        return GTK_IS_LIST_BOX(widget) && gtk_widget_has_css_class(widget, "navigation-sidebar");
    });
    const bool shown = menu != nullptr && gtk_widget_get_mapped(menu);
    // The menu fills its page, which fills the sidebar column.
    const bool fills = shown && gtk_widget_get_width(menu) == gtk_widget_get_width(sidebar);
    const bool drawn = shown && draws(menu);
    if (!(shown && fills && drawn) && tries_left > 0) {
        gtk::timeout_add_once(100, [restored = std::move(restored), tries_left] {
            report_and_quit(std::move(restored), tries_left - 1);
        });
        return;
    }
    std::printf("restored=%s\n", restored.value_or("none").c_str());
    std::printf("menu_shown=%d\nmenu_fills_sidebar=%d\nmenu_drawn=%d\n", shown, fills, drawn);
    std::fflush(stdout);
    g_application_quit(g_application_get_default());
}

// The root view: a split host whose sidebar page holds the menu; it
// restores what was saved and saves where it is now.
class PlannerShape final : public AnyPiece {
public:
    NodeId mount(NodeId parent) && override {
        const NodeId host = create_child_with_state(parent, "kuv.nav", AnyValue::make<NavProps>(NavProps{}),
                                                    std::make_shared<FillsOffer>());
        NavPageProps sidebar;
        sidebar.title = "Lists";
        sidebar.pane = NavPane::Sidebar;
        const NodeId page = add_page(host, sidebar);
        NavMenuProps menu;
        for (const char* title : {"Inbox", "Today", "Someday"}) {
            NavMenuItem item;
            item.title = title;
            menu.items.push_back(item);
        }
        create_child(page, "kuv.nav_menu", AnyValue::make<NavMenuProps>(menu));
        add_page(host, NavPageProps{});

        const auto restored = NavStateStore::load_state(state_id);
        NavStateStore::save_state(state_id, "inbox");
        gtk::timeout_add_once(100, [restored] { report_and_quit(restored, 50); });
        return host;
    }
};

TEST(LaunchChild, RunsTheProgramWhenStartedByTheLaunchTest) {
    if (std::getenv(child_marker) == nullptr) GTEST_SKIP() << "run by StartupLaunch only";
    AppConfig config;
    config.title = "Launch test";
    config.default_size = {900, 600};
    config.root_view = [] { return std::make_unique<PlannerShape>(); };
    startup::launch(std::move(config));
    std::fflush(stdout);
    std::_Exit(0);
}

// Once the main window is up, closes it as its close button does; the line
// after it is written only when the program still runs afterwards.
void close_main_window(int tries_left) {
    GtkWindow* window = main_window();
    if ((window == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window))) && tries_left > 0) {
        gtk::timeout_add_once(100, [tries_left] { close_main_window(tries_left - 1); });
        return;
    }
    std::printf("status_shown=%d\n", status::shown() ? 1 : 0);
    std::fflush(stdout);
    if (window) gtk_window_close(window);
    gtk::idle_add_once([] {
        std::printf("running_after_close=1\n");
        std::fflush(stdout);
        g_application_quit(g_application_get_default());
    });
}

class ClosesItsWindow final : public AnyPiece {
public:
    NodeId mount(NodeId parent) && override {
        gtk::timeout_add_once(100, [] { close_main_window(300); });
        return create_child(parent, "kuv.container", AnyValue{});
    }
};

TEST(LaunchChild, ShowsTheStatusItemSetBeforeLaunch) {
    if (std::getenv(status_child_marker) == nullptr) GTEST_SKIP() << "run by StartupLaunch only";
    StatusItemSpec item;
    item.id = "launch-test";
    item.tooltip = "Launch test";
    MenuItem quit;
    quit.role = MenuRole::Quit;
    item.menu = {quit};
    status::set_item(item);
    AppConfig config;
    config.title = "Status test";
    config.root_view = [] { return std::make_unique<ClosesItsWindow>(); };
    startup::launch(std::move(config));
    std::printf("run_ended=1\n");
    std::fflush(stdout);
    std::_Exit(0);
}

std::string value_of(const std::string& output, const std::string& name) {
    const auto at = output.find(name + "=");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 1;
    return output.substr(start, output.find('\n', start) - start);
}

TEST(StartupLaunch, MainWindowShowsTheRootViewAndNavigationStateSurvivesARestart) {
    // The program registers its application on a bus of its own, never on
    // the session bus of the desktop the tests run in.
    dbus::testing::TestBus bus;
    testing::TempDir dir;
    const std::string folder = dir.path().string();
    testing::ChildProcess::Options options;
    options.env = {std::string(child_marker) + "=1",
                   bus.env_entry(),
                   "KUV_PREFS_DIR=" + folder,
                   "KUV_APP_ID=dev.tamberly.kuv.LaunchTest",
                   "XDG_CONFIG_HOME=" + folder,
                   "XDG_DATA_HOME=" + folder,
                   "XDG_CACHE_HOME=" + folder,
                   "XDG_STATE_HOME=" + folder};
    const std::vector<std::string> argv = {"/proc/self/exe", "--gtest_filter=LaunchChild.*"};

    const auto first = testing::ChildProcess::run(argv, options, std::chrono::seconds(60));
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(value_of(first.output, "restored"), "none");
    EXPECT_EQ(value_of(first.output, "menu_shown"), "1") << first.output;
    EXPECT_EQ(value_of(first.output, "menu_fills_sidebar"), "1") << first.output;
    EXPECT_EQ(value_of(first.output, "menu_drawn"), "1") << first.output;

    const auto second = testing::ChildProcess::run(argv, options, std::chrono::seconds(60));
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(value_of(second.output, "restored"), "inbox");
}

// The item set before launch is on the bus once the window is up; with a
// watcher to show it, closing the window leaves the program running, and
// without one the program ends with its window.
TEST(StartupLaunch, AStatusItemSetBeforeLaunchReachesTheDesktopAndKeepsTheProgramOnlyWhenShown) {
    for (const bool watcher_there : {true, false}) {
        SCOPED_TRACE(watcher_there ? "with a watcher" : "without a watcher");
        dbus::testing::TestBus bus;
        std::optional<dbus::testing::TestWatcher> watcher;
        if (watcher_there) watcher.emplace(bus.address());
        testing::TempDir dir;
        const std::string folder = dir.path().string();
        testing::ChildProcess::Options options;
        options.env = {std::string(status_child_marker) + "=1",
                       bus.env_entry(),
                       "KUV_PREFS_DIR=" + folder,
                       "KUV_APP_ID=dev.tamberly.kuv.StatusLaunchTest",
                       "XDG_CONFIG_HOME=" + folder,
                       "XDG_DATA_HOME=" + folder,
                       "XDG_CACHE_HOME=" + folder,
                       "XDG_STATE_HOME=" + folder,
                       "XDG_RUNTIME_DIR=" + bus.directory().string()};
        const auto run = testing::ChildProcess::run({"/proc/self/exe", "--gtest_filter=LaunchChild.ShowsTheStatusItem*"},
                                                    options, std::chrono::seconds(90));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(value_of(run.output, "run_ended"), "1") << run.output;
        EXPECT_EQ(value_of(run.output, "status_shown"), watcher_there ? "1" : "0") << run.output;
        EXPECT_EQ(value_of(run.output, "running_after_close"), watcher_there ? "1" : "") << run.output;
        if (watcher) {
            EXPECT_EQ(watcher->registered().size(), 1u) << "the item registered with the desktop";
        }
    }
}

} // namespace
} // namespace kuv
