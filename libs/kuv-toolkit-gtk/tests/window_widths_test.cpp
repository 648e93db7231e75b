// Windows of changing widths on both trees: a window opened through the
// framework, then resized as the user resizes it (on GTK its X window, from
// outside), with a split navigation host over its content. What the program
// reads (the window's size classes, in the order it hears them), the size
// its content is laid out at, and the columns the host shows are the same
// on real GTK widgets and on the headless tree.
#include "app_fixture.hpp"

#include "../src/lib/toolkit_state.hpp"

#include <kuv/ambient/ambient.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/spec/navigation_props.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/renderer_registry.hpp>
#include <kuv/toolkit-gtk/testing/x11_display.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/glib_loop.hpp>
#include <kuv/tree/testing/headless_tree.hpp>
#include <kuv/window/windows.hpp>

#include <gdk/x11/gdkx.h>

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using kuv::HeightClass;
using kuv::NodeId;
using kuv::SizeClass;
using kuv::WidthClass;

enum class TreeKind { Gtk, Headless };

std::ostream& operator<<(std::ostream& out, const std::optional<SizeClass>& size_class) {
    if (!size_class) return out << "none";
    return out << "(" << static_cast<int>(size_class->width) << ", " << static_cast<int>(size_class->height) << ")";
}

// As big as it is offered: the host covers the window's content.
class FillsItsPlace final : public kuv::LayoutDelegate {
public:
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal proposal) const override {
        return {proposal.width.value_or(0), proposal.height.value_or(0)};
    }
    void place(kuv::Subview&, kuv::Children, kuv::Rect) const override {}
};

// Sidebar, content column and detail, each a label on a page of its
// column, with the width each page last heard its column has.
struct SplitHost {
    NodeId host;
    std::array<NodeId, 3> labels;
    NodeId detail_button;  // beside the detail's label, to take the keyboard
    std::shared_ptr<std::array<std::optional<double>, 3>> column_widths =
        std::make_shared<std::array<std::optional<double>, 3>>();
};

// A tree installed as the framework's, with a main window to stand beside
// the windows a case opens. The headless tree answers GTK's capability
// levels, so the pieces choose alike on both.
class WindowsOnTrial {
public:
    WindowsOnTrial(TreeKind kind, GtkApplication* application) {
        kuv::install_flush_scheduler([] { kuv::drain_effects(); });
        kuv::testing::install_glib_posters();
        if (kind == TreeKind::Gtk) {
            kuv::gtk::detail::toolkit_state().application = kuv::gtk::WeakRef<GApplication>(G_APPLICATION(application));
            m_main = gtk_window_new();
            m_host = g_object_ref_sink(gtk_fixed_new());
            gtk_window_set_child(GTK_WINDOW(m_main), m_host);
            kuv::gtk::set_event_sink([](std::uint64_t key, kuv::Event event) {
                kuv::event_sink(key == kuv::no_target ? std::nullopt : std::optional(NodeId::unpack(key)),
                                std::move(event));
            });
            auto native = std::make_unique<kuv::gtk::NativeTree>(kuv::gtk::build_renderer_registry());
            m_native = native.get();
            kuv::install_tree(std::move(native));
            kuv::with_tree([&](kuv::Tree&) { return m_native->mount_root(m_host, 400, 300); });
        } else {
            auto headless = std::make_unique<kuv::testing::HeadlessTree>();
            for (std::uint16_t code = 0; code < kuv::cap_count; ++code)
                headless->record().capabilities[code] = kuv::gtk::capability_level_of(static_cast<kuv::Cap>(code));
            m_headless = headless.get();
            headless->add_root_window(400, 300);
            kuv::install_tree(std::move(headless));
        }
    }
    ~WindowsOnTrial() {
        for (const NodeId window : m_opened) kuv::windows::close(window);
        kuv::install_tree(nullptr);
        kuv::install_flush_scheduler(nullptr);
        kuv::gtk::set_event_sink(nullptr);
        kuv::gtk::detail::toolkit_state().application = {};
        if (m_main) gtk_window_destroy(GTK_WINDOW(m_main));
        if (m_host) g_object_unref(m_host);
    }
    WindowsOnTrial(const WindowsOnTrial&) = delete;
    WindowsOnTrial& operator=(const WindowsOnTrial&) = delete;

    bool on_gtk() const { return m_native != nullptr; }

    // A window of that outer size through the framework, with the content
    // `build` makes; every size class the window's content reads is kept,
    // the first as it is built.
    NodeId open(kuv::Size outer, const std::function<void(NodeId)>& build, bool fit_height = false) {
        kuv::AppConfig description;
        description.title = "Widths";
        description.default_size = outer;
        description.fit_height = fit_height;
        const NodeId window = kuv::windows::open_window(description, [this, build](NodeId root) {
            kuv::create_effect([this, root] { m_seen.push_back(kuv::ambient::size_class(root)); });
            build(root);
        });
        m_opened.push_back(window);
        return window;
    }

    // The user gives the window a new outer size: on GTK its X window is
    // resized from outside, as a window manager does.
    void resize(NodeId window, kuv::Size outer) {
        if (m_headless) {
            m_headless->resize_window_by_user(window, outer);
        } else {
            GtkWindow* shown = gtk_window_of(window);
            ASSERT_NE(shown, nullptr);
            ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(shown)); }));
            const kuv::gtk::testing::X11Display display;
            display.resize(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(shown))),
                           static_cast<unsigned>(outer.width), static_cast<unsigned>(outer.height));
        }
        kuv::flush_events();
        kuv::drain_effects();
    }

    // What the window's content is laid out at.
    std::optional<kuv::Size> content_size(NodeId window) {
        const auto frame = kuv::with_tree([&](kuv::Tree& tree) { return tree.frame(window); });
        return frame ? std::optional(kuv::Size{frame->width, frame->height}) : std::nullopt;
    }

    bool shown(NodeId node) {
        return kuv::with_tree([&](kuv::Tree& tree) {
            const kuv::AnyValue read = tree.read_native_value(node);
            const auto* readout = read.get<kuv::NativeReadout>();
            return readout && readout->visible.value_or(false);
        });
    }

    const std::vector<std::optional<SizeClass>>& seen() const { return m_seen; }

    // The GTK window around a window root's content.
    static GtkWindow* gtk_window_of(NodeId window) {
        return kuv::with_tree([&](kuv::Tree& tree) -> GtkWindow* {
            const auto view = tree.native_view(window);
            GtkRoot* root = view ? gtk_widget_get_root(static_cast<GtkWidget*>(view->get())) : nullptr;
            return root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
        });
    }

private:
    GtkWidget* m_main = nullptr;
    GtkWidget* m_host = nullptr;
    kuv::gtk::NativeTree* m_native = nullptr;
    kuv::testing::HeadlessTree* m_headless = nullptr;
    std::vector<NodeId> m_opened;
    std::vector<std::optional<SizeClass>> m_seen;
};

// As wide as it is offered and of its own height.
class OfItsHeight final : public kuv::LayoutDelegate {
public:
    explicit OfItsHeight(double height) : m_height(height) {}
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal proposal) const override {
        return {proposal.width.value_or(0), m_height};
    }
    void place(kuv::Subview&, kuv::Children, kuv::Rect) const override {}

private:
    double m_height;
};

// A split navigation host with a content column 370 wide, shown, over the
// whole content of `root`.
SplitHost split_host(NodeId root) {
    return kuv::with_tree([&](kuv::Tree& tree) {
        const kuv::Owner owner = kuv::current_owner();
        const auto add = [&](NodeId parent, const char* kind, kuv::AnyValue props,
                             std::shared_ptr<kuv::LayoutDelegate> delegate) {
            const NodeId made = tree.create_node(kind, std::move(props), std::move(delegate), {}, kuv::NativeView::Own,
                                                 kuv::MeasureBoundary::Passes, owner);
            tree.append_child(parent, made);
            return made;
        };
        kuv::NavProps props;
        props.list_column_width = 370;
        props.list_column_shown = true;
        SplitHost made;
        made.host = add(root, "kuv.nav", kuv::AnyValue::make<kuv::NavProps>(props), std::make_shared<FillsItsPlace>());
        for (const kuv::NavPane pane : {kuv::NavPane::Sidebar, kuv::NavPane::Content, kuv::NavPane::Detail}) {
            kuv::NavPageProps page;
            page.pane = pane;
            const NodeId holder = add(made.host, "kuv.nav_page", kuv::AnyValue::make<kuv::NavPageProps>(page), nullptr);
            const auto column = static_cast<std::size_t>(pane);
            made.labels[column] = add(holder, "kuv.label", {}, nullptr);
            if (pane == kuv::NavPane::Detail) made.detail_button = add(holder, "kuv.button", {}, nullptr);
            tree.set_event_handler(holder, std::make_shared<const kuv::EventHandler>(
                                               [widths = made.column_widths, column](const kuv::Event& event) {
                                                   if (const auto* resized = event.get<kuv::ev::Resized>())
                                                       (*widths)[column] = resized->width;
                                               }));
        }
        tree.mark_needs_layout(root);
        tree.layout_if_needed();
        return made;
    });
}

// One step of a window's life: its outer size, or the keyboard sent into
// the detail, then what the program reads and what the host shows.
enum class StepKind { Resize, FocusDetail };

struct WidthStep {
    StepKind kind;
    kuv::Size outer;
    SizeClass size_class;
    // Sidebar, content column, detail: shown, and the width each was last told.
    std::array<bool, 3> columns;
    std::array<std::optional<double>, 3> column_widths;
};

// What a tree answered after one step.
struct WidthAnswer {
    std::optional<SizeClass> size_class;
    std::optional<kuv::Size> content;
    std::array<bool, 3> columns{};
    std::array<std::optional<double>, 3> column_widths{};
    friend bool operator==(const WidthAnswer&, const WidthAnswer&) = default;
};

std::ostream& operator<<(std::ostream& out, const WidthAnswer& answer) {
    out << "{class " << answer.size_class << ", content ";
    if (answer.content) out << answer.content->width << " x " << answer.content->height;
    else out << "-";
    out << ", columns " << answer.columns[0] << answer.columns[1] << answer.columns[2] << ", widths";
    for (const auto& width : answer.column_widths) out << " " << (width ? std::to_string(*width) : "-");
    return out << "}";
}

struct WidthAnswers {
    std::vector<WidthAnswer> steps;
    std::vector<std::optional<SizeClass>> seen;
};

WidthAnswers live_through(TreeKind kind, GtkApplication* application, const std::vector<WidthStep>& steps) {
    WindowsOnTrial trial(kind, application);
    SplitHost host;
    const NodeId window = trial.open(steps.front().outer, [&](NodeId root) { host = split_host(root); });
    WidthAnswers answers;
    for (std::size_t at = 0; at < steps.size(); ++at) {
        const WidthStep& step = steps[at];
        if (step.kind == StepKind::FocusDetail) {
            kuv::with_tree([&](kuv::Tree& tree) { tree.set_focused(host.detail_button, true); });
            kuv::flush_events();
        } else if (at > 0) {
            trial.resize(window, step.outer);
        }
        const auto answer = [&] {
            WidthAnswer read{kuv::ambient::size_class_untracked(window), trial.content_size(window), {},
                             *host.column_widths};
            for (std::size_t column = 0; column < 3; ++column) read.columns[column] = trial.shown(host.labels[column]);
            return read;
        };
        // GTK takes the new size on a later frame, and tells a column its
        // width after that; the headless tree at once.
        kuv::gtk::testing::run_until([&] {
            const WidthAnswer read = answer();
            return read.size_class == step.size_class && read.columns == step.columns && read.content &&
                   read.content->width == step.outer.width - 10 && read.column_widths == step.column_widths;
        });
        answers.steps.push_back(answer());
    }
    answers.seen = trial.seen();
    return answers;
}

class WindowWidths : public kuv::gtk::testing::AppTest {};

// Opened narrow, widened, narrowed a little, past the fold of the sidebar,
// then past the fold of the content column; then the keyboard goes to the
// detail. The screen is wider and higher
// than every step, so GTK gives each size as it is asked.
TEST_F(WindowWidths, AWindowResizedByTheUserHasTheSameSizeClassesAndColumnsOnBothTrees) {
    constexpr std::array<bool, 3> column_alone{false, true, false};
    constexpr std::array<bool, 3> all_columns{true, true, true};
    constexpr std::array<bool, 3> without_sidebar{false, true, true};
    constexpr std::array<bool, 3> detail_alone{false, false, true};
    using enum StepKind;
    // The content is the window less its frame and header bar: 10 narrower,
    // 57 lower. A column's width takes a divider from its neighbour's; a
    // hidden column keeps the width it was last told. The keyboard sent into
    // the detail shown nowhere brings it to the front.
    const std::optional<double> none;
    const std::vector<WidthStep> steps{
        {Resize, {500, 600}, {WidthClass::Compact, HeightClass::Medium}, column_alone, {none, 490, none}},
        {Resize, {1250, 1000}, {WidthClass::Large, HeightClass::Expanded}, all_columns, {240, 370, 1240 - 241 - 371}},
        {Resize, {860, 700}, {WidthClass::Expanded, HeightClass::Medium}, all_columns, {240, 370, 850 - 241 - 371}},
        {Resize, {585, 600}, {WidthClass::Compact, HeightClass::Medium}, without_sidebar, {240, 370, 575 - 371}},
        {Resize, {450, 500}, {WidthClass::Compact, HeightClass::Compact}, column_alone, {240, 440, 575 - 371}},
        {FocusDetail, {450, 500}, {WidthClass::Compact, HeightClass::Compact}, detail_alone, {240, 440, 440}},
    };
    const WidthAnswers gtk = live_through(TreeKind::Gtk, application, steps);
    const WidthAnswers headless = live_through(TreeKind::Headless, application, steps);
    ASSERT_EQ(gtk.steps.size(), steps.size());
    ASSERT_EQ(headless.steps.size(), steps.size());
    for (std::size_t at = 0; at < steps.size(); ++at) {
        SCOPED_TRACE(::testing::Message() << "window " << steps[at].outer.width << " x " << steps[at].outer.height);
        EXPECT_EQ(gtk.steps[at].size_class, steps[at].size_class) << "GTK";
        EXPECT_EQ(gtk.steps[at].columns, steps[at].columns) << "GTK";
        EXPECT_EQ(gtk.steps[at].column_widths, steps[at].column_widths) << "GTK";
        EXPECT_EQ(headless.steps[at], gtk.steps[at]) << "headless against GTK";
    }
    // The content is built before the window has a size, then hears each
    // new class once.
    const std::vector<std::optional<SizeClass>> heard{std::nullopt,        steps[0].size_class, steps[1].size_class,
                                                     steps[2].size_class, steps[3].size_class, steps[4].size_class};
    // The last step keeps the size: no class is heard again.
    EXPECT_EQ(gtk.seen, heard) << "GTK";
    EXPECT_EQ(headless.seen, gtk.seen) << "headless against GTK";
}

// A window fitted to its content, 480 by 560 as described (its content
// then 470 by 503), opened as a program opens one: from what it hears, a
// tap. Content shorter than that ends the window at its bottom, with the
// described width; taller content keeps the described size. GTK shows it
// so, and the framework lays the content out at it.
TEST_F(WindowWidths, AWindowFittedToItsContentEndsAtAShorterContentsBottomOnBothTrees) {
    struct Case {
        const char* name;
        double content_height;
        kuv::Size shown;
    };
    for (const Case& c : {Case{"short content", 120, {480, 120}}, Case{"taller content", 900, {470, 503}}}) {
        SCOPED_TRACE(c.name);
        for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
            SCOPED_TRACE(kind == TreeKind::Gtk ? "GTK" : "headless");
            WindowsOnTrial trial(kind, application);
            const auto build = [&](NodeId root) {
                kuv::with_tree([&](kuv::Tree& tree) {
                    const NodeId content =
                        tree.create_node("kuv.container", {}, std::make_shared<OfItsHeight>(c.content_height), {},
                                         kuv::NativeView::Without, kuv::MeasureBoundary::Passes, kuv::current_owner());
                    tree.append_child(root, content);
                });
            };
            std::optional<NodeId> window;
            const NodeId main = kuv::tree::main_window();
            kuv::tree::set_event_handler(main, std::make_shared<const kuv::EventHandler>([&](const kuv::Event& event) {
                                             if (event.get<kuv::ev::Tap>()) window = trial.open({480, 560}, build, true);
                                         }));
            kuv::event_sink(main, kuv::ev::Tap{});
            kuv::drain_effects();
            ASSERT_TRUE(window);
            if (trial.on_gtk()) {
                GtkWidget* shown = kuv::with_tree(
                    [&](kuv::Tree& tree) { return static_cast<GtkWidget*>(tree.native_view(*window)->get()); });
                EXPECT_TRUE(kuv::gtk::testing::run_until([&] {
                    return gtk_widget_get_width(shown) == c.shown.width && gtk_widget_get_height(shown) == c.shown.height;
                })) << "GTK shows " << gtk_widget_get_width(shown) << " by " << gtk_widget_get_height(shown);
            }
            kuv::flush_events();
            kuv::drain_effects();
            const auto laid_out = trial.content_size(*window);
            ASSERT_TRUE(laid_out);
            EXPECT_EQ(laid_out->width, c.shown.width);
            EXPECT_EQ(laid_out->height, c.shown.height);
        }
    }
}

} // namespace
