// The planner in a window too narrow for its columns, on real GTK widgets
// and on the headless tree: the item list alone from the first frame, then
// the sidebar, the list and the details side by side once the window is
// wide. Both trees answer the same.
#include "window_fixture.hpp"

#include <ostrel/views/workspace.hpp>

#include <kuv/core/core_state.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/toolkit-gtk/testing/toolkit_start.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/glib_loop.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <gtk/gtk.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace ostrel {
namespace {

enum class TreeKind { Gtk, Headless };

// Whether the sidebar, the item list and the details show.
using Columns = std::array<bool, 3>;

constexpr Columns list_alone{false, true, false};
constexpr Columns all_columns{true, true, true};

bool shown(std::string_view element_id) {
    const auto node = kuv::tree::find_by_element_id(element_id);
    if (!node) return false;
    return kuv::with_tree([&](kuv::Tree& tree) {
        const kuv::AnyValue read = tree.read_native_value(*node);
        const auto* readout = read.get<kuv::NativeReadout>();
        return readout && readout->visible.value_or(false);
    });
}

Columns columns() { return {shown("nav_menu"), shown("item_list"), shown("details_title")}; }

// The item list's width as the layout placed it; none before.
std::optional<double> list_width() {
    const auto node = kuv::tree::find_by_element_id("item_list");
    const auto frame = node ? kuv::with_tree([&](kuv::Tree& tree) { return tree.frame(*node); }) : std::nullopt;
    return frame ? std::optional(frame->width) : std::nullopt;
}

struct ColumnAnswers {
    Columns first_frame{};
    std::optional<double> narrow_list;
    Columns widened{};
    std::optional<double> wide_list;
};

class NarrowWindow : public fixtures::WindowTest {
protected:
    // The planner opened 400 wide, then widened to 1220.
    ColumnAnswers planner_columns(TreeKind kind) {
        kuv::testing::install_glib_posters();
        const kuv::Owner content = kuv::with_owner(owner, [] { return kuv::create_owner(); });
        ColumnAnswers answers;
        if (kind == TreeKind::Gtk) answers = on_gtk(content);
        else answers = on_headless(content);
        kuv::dispose_owner(content);
        kuv::gtk::set_event_sink(nullptr);
        kuv::install_tree(nullptr);
        return answers;
    }

private:
    void mount(kuv::Owner content, kuv::NodeId root) {
        kuv::with_owner(content, [&] { std::move(*window_content(*scene)).mount(root); });
        kuv::drain_effects();
        kuv::tree::relayout();
    }

    static void widen(kuv::NodeId root) {
        kuv::with_tree([&](kuv::Tree& tree) { tree.resize_window(root, 1220, 800); });
        kuv::tree::relayout();
    }

    // The first frame is the first the window paints.
    ColumnAnswers on_gtk(kuv::Owner content) {
        ColumnAnswers answers;
        EXPECT_TRUE(kuv::gtk::testing::start_toolkit()) << "no display: run under xvfb-run";
        GtkWidget* window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 700);
        GtkWidget* host = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), host);
        auto native = std::make_unique<kuv::gtk::NativeTree>(kuv::gtk::build_renderer_registry());
        kuv::gtk::NativeTree* tree = native.get();
        kuv::install_tree(std::move(native));
        const kuv::NodeId root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(host, 400, 700); });
        kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
            kuv::event_sink(key == kuv::no_target ? std::nullopt : std::optional(kuv::NodeId::unpack(key)),
                            std::move(event));
        });
        mount(content, root);

        gtk_widget_realize(window);
        std::optional<Columns> first_frame;
        GdkFrameClock* clock = gdk_surface_get_frame_clock(gtk_native_get_surface(GTK_NATIVE(window)));
        const gulong painted = kuv::gtk::connect<void(GdkFrameClock*)>(clock, "after-paint", [&](GdkFrameClock*) {
            if (!first_frame) first_frame = columns();
        });
        gtk_window_present(GTK_WINDOW(window));
        EXPECT_TRUE(run_until([&] { return first_frame.has_value(); })) << "the window was never painted";
        g_signal_handler_disconnect(clock, painted);
        answers.first_frame = first_frame.value_or(Columns{});
        // The list is laid out once its column told its size, after the frame.
        const auto laid_out = [](std::optional<double> before) {
            const auto width = list_width();
            GtkWidget* list = widget("item_list");
            return width && width != before && list && gtk_widget_get_width(list) == static_cast<int>(*width);
        };
        EXPECT_TRUE(run_until([&] { return laid_out(std::nullopt); }));
        answers.narrow_list = list_width();

        widen(root);
        EXPECT_TRUE(run_until([&] { return columns() == all_columns && laid_out(answers.narrow_list); }));
        answers.widened = columns();
        answers.wide_list = list_width();
        gtk_window_destroy(GTK_WINDOW(window));
        return answers;
    }

    // The first frame is the first layout; the tree answers GTK's capability
    // levels, so the navigation chooses as it does there.
    ColumnAnswers on_headless(kuv::Owner content) {
        ColumnAnswers answers;
        auto headless = std::make_unique<kuv::testing::HeadlessTree>();
        for (std::uint16_t code = 0; code < kuv::cap_count; ++code)
            headless->record().capabilities[code] = kuv::gtk::capability_level_of(static_cast<kuv::Cap>(code));
        const kuv::NodeId root = headless->add_root_window(400, 700);
        kuv::install_tree(std::move(headless));
        mount(content, root);
        answers.first_frame = columns();
        answers.narrow_list = list_width();
        widen(root);
        answers.widened = columns();
        answers.wide_list = list_width();
        return answers;
    }
};

TEST_F(NarrowWindow, ShowsTheListAloneFromItsFirstFrameAndEveryColumnOnceWideOnBothTrees) {
    create_in("inbox", DocumentKind::Task, "Buy stamps");
    scene->destination.set(Destination::parse("inbox"));
    const ColumnAnswers gtk = planner_columns(TreeKind::Gtk);
    EXPECT_EQ(gtk.first_frame, list_alone) << "GTK";
    EXPECT_EQ(gtk.widened, all_columns) << "GTK";
    const ColumnAnswers headless = planner_columns(TreeKind::Headless);
    EXPECT_EQ(headless.first_frame, gtk.first_frame) << "headless against GTK";
    EXPECT_EQ(headless.widened, gtk.widened) << "headless against GTK";
    // The list column has the window's width alone, then its own beside the others.
    EXPECT_EQ(headless.narrow_list, gtk.narrow_list) << "headless against GTK";
    EXPECT_EQ(headless.wide_list, gtk.wide_list) << "headless against GTK";
}

} // namespace
} // namespace ostrel
