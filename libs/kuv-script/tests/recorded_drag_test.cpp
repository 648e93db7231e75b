// What the recorder makes of a person's drag of a slider on real GTK
// widgets, the pointer moved through the X server as a user moves it.
#include "record/recorder.hpp"

#include <kuv/core/core_state.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/modifiers.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/testing/scoped_env.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>
#include <kuv/tree/install.hpp>

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <gdk/x11/gdkx.h>

namespace kuv::script::testing {
namespace {

// A file that cannot be opened reads as empty text, so a caller that polls for some content simply
// goes on waiting.
std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Turns the main loop until the condition holds; false after a generous limit.
bool run_until(const std::function<bool()>& condition) {
    // The condition is tested before the clock, so one that already holds returns true without
    // turning the loop at all.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        // FALSE keeps the call from blocking when no event is waiting; otherwise a quiet display
        // could hold the loop past the limit.
        g_main_context_iteration(nullptr, FALSE);
        drain_effects();
    }
    return true;
}

// Where a point of a widget, given as a share of its width at its middle
// height, lies on the X window that shows it.
struct SurfacePoint {
    // The X id of the window, with the position in whole units counted from that window's corner.
    unsigned long window = 0;
    int x = 0;
    int y = 0;
};
SurfacePoint surface_point(GtkWidget* widget, double share_of_width) {
    GtkNative* native = gtk_widget_get_native(widget);
    // A widget 360 wide and a share of 0.25 give x = 90, still in the widget's own coordinates.
    const graphene_point_t inside{static_cast<float>(gtk_widget_get_width(widget) * share_of_width),
                                  static_cast<float>(gtk_widget_get_height(widget)) / 2};
    graphene_point_t at{};
    EXPECT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(native), &inside, &at));
    double surface_x = 0, surface_y = 0;
    // The surface may begin outside the window widget, for instance to hold a shadow. The point so
    // far counts from the widget, so this offset is added to get the place on the X window.
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    return {gdk_x11_surface_get_xid(gtk_native_get_surface(native)), static_cast<int>(at.x + surface_x),
            static_cast<int>(at.y + surface_y)};
}

// Puts one slider, bound to volume, into a real GTK window and leads its events to the node tree.
// The fixture owns the window and one reference to the host; the installed tree owns the nodes'
// side.
class RecordedSliderDrag : public ::testing::Test {
protected:
    void SetUp() override {
        // A static, so GTK and Adwaita are initialised once per process and later tests reuse the
        // answer.
        static const bool ready = [] {
            if (!gtk_init_check()) return false;
            adw_init();
            return true;
        }();
        if (!ready) throw std::runtime_error("no display: run under scripts/with-own-display");
        install_flush_scheduler([] { drain_effects(); });
        // Turns the floating reference into one of the fixture's own, which keeps the host alive
        // until TearDown releases it, even after the window has gone.
        host = g_object_ref_sink(gtk_fixed_new());
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 120);
        gtk_window_set_child(GTK_WINDOW(window), host);
        auto native = std::make_unique<gtk::NativeTree>(gtk::build_renderer_registry());
        // install_tree takes the ownership, so this plain pointer is kept for the mount below.
        gtk::NativeTree* tree = native.get();
        install_tree(std::move(native));
        root = with_tree([&](Tree&) { return tree->mount_root(host, 400, 120); });
        gtk::set_event_sink([](std::uint64_t key, Event event) { event_sink(NodeId::unpack(key), std::move(event)); });
        // A slider as wide as a settings row's.
        const NodeId framed = with_owner(owner, [&] {
            return mount_piece(kuv::slider(Binding<double>::of(volume), 0, 1) | kuv::frame(360, 40), root);
        });
        // mount_piece hands back the outermost node, which is the frame. The loop goes down
        // through first children to the slider itself, and value() throws if the chain ends before
        // one is found.
        slider = framed;
        while (tree::node_kind(slider) != "kuv.slider") slider = tree::first_child(slider).value();
        tree::set_node_element_id(slider, "volume");
        tree::relayout();
        gtk_window_present(GTK_WINDOW(window));
        scale = with_tree([&](Tree& t) { return static_cast<GtkWidget*>(t.native_view(slider)->get()); });
        // Points on the slider are shares of its width, so the test must not begin before the
        // widget is on screen and has been given its size.
        ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(scale) && gtk_widget_get_width(scale) > 100; }));
    }
    void TearDown() override {
        // The observer, the effects and the event sink go first, while the tree still exists; the
        // window and the host follow once nothing refers to the tree.
        set_action_observer(nullptr);
        dispose_owner(owner);
        gtk::set_event_sink(nullptr);
        install_tree(nullptr);
        install_flush_scheduler(nullptr);
        gtk_window_destroy(GTK_WINDOW(window));
        g_object_unref(host);
    }

    // Members are initialised in the order they are declared: script needs folder, and volume
    // needs owner.
    kuv::testing::TempDir folder;
    std::filesystem::path script = folder.path() / "session.yaml";
    GtkWidget* host = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* scale = nullptr;
    NodeId root;
    NodeId slider;
    Owner owner = create_owner();
    Signal<double> volume = create_signal(owner, 0.1);
};

// The slider follows the pointer all along the drag, but the script gets one
// step: the value the user let go at.
TEST_F(RecordedSliderDrag, ADragWithThePointerRecordsOneSetValueStep) {
    record::start(script);
    record::observe();
    const gtk::testing::X11Input input;
    const SurfacePoint start = surface_point(scale, 0.25);
    input.focus(start.window);
    input.move_to(start.window, start.x, start.y);
    input.press();
    // The shares only rise, so each move has to raise the value, which is what the wait below
    // looks for.
    for (const double share : {0.35, 0.45, 0.55, 0.65, 0.75}) {
        const SurfacePoint at = surface_point(scale, share);
        input.move_to(at.window, at.x, at.y);
        const double before = volume.get_untracked();
        // Each move reaches the program before the next one.
        ASSERT_TRUE(run_until([&] { return volume.get_untracked() > before; })) << "moved to " << share;
    }
    ::testing::internal::CaptureStdout();
    // Output is captured from just before the release, so the text compared at the end holds only
    // what letting go has printed.
    input.release();
    // The release arrives through the X server and the main loop, so the script is polled until
    // the step appears in it.
    ASSERT_TRUE(run_until([&] { return contents(script).find("set_value") != std::string::npos; }));
    const std::string logged = ::testing::internal::GetCapturedStdout();

    // The value is taken from the widget and not assumed to be 0.75, since the pointer lands on
    // whole pixels and the track need not span the full width.
    const double let_go_at = gtk_range_get_value(GTK_RANGE(scale));
    EXPECT_GT(let_go_at, 0.5);
    EXPECT_DOUBLE_EQ(volume.get_untracked(), let_go_at);
    op::SetValue step;
    step.id = "volume";
    step.value = let_go_at;
    const Step recorded{std::move(step)};
    const std::optional<std::string> no_label;
    // A single step and a single label are passed as spans of length one. The expected text comes
    // from the recorder's own writer, so this checks which steps were recorded and not how they
    // are spelled.
    EXPECT_EQ(contents(script), record::write_script(std::span(&recorded, 1), std::span(&no_label, 1)));
    EXPECT_EQ(logged, record::log_line(recorded, no_label, true) + "\n");
}

}  // namespace
}  // namespace kuv::script::testing
