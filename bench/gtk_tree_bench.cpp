// The GTK tree on a real display. Ten thousand label and button nodes made
// through the tree's operations (create, attach, update, destroy, each phase
// timed), against the same widgets made with plain GTK calls in the same run.
// And start-up: the time from exec of the planner to its main window's first
// painted frame, with the process's PSS at that moment, under
// GSK_RENDERER=cairo and under the default renderer (the planner is started
// by `planner_probe`, built beside this benchmark), with an empty store.
// Run under a display: scripts/with-display build/bench/bench/bench_gtk_tree
#include "gtk_display.hpp"
#include "planner_launch.hpp"

#include <kuv/core/tree_access.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kuv::bench::init_display;
using Clock = std::chrono::steady_clock;

constexpr std::size_t node_count = 10000;

// Lets GTK finish what the phase queued (idle work, widget disposal).
void settle() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The time each phase took, summed over the iterations and reported per
// iteration in milliseconds.
struct Phases {
    explicit Phases(benchmark::State& state) : m_state(state) {}
    ~Phases() {
        for (std::size_t i = 0; i < names.size(); ++i)
            m_state.counters[names[i]] = benchmark::Counter(totals[i] * 1000, benchmark::Counter::kAvgIterations);
    }
    // Runs the phase, timing it, and answers its seconds.
    double run(std::size_t phase, const std::function<void()>& body) {
        const auto start = Clock::now();
        body();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        totals[phase] += seconds;
        return seconds;
    }

    std::vector<std::string> names{"create_ms", "attach_ms", "update_ms", "destroy_ms"};
    std::vector<double> totals = std::vector<double>(4, 0.0);

private:
    benchmark::State& m_state;
};

// A window whose content is a fixed-position host, as the window shell makes it.
struct HostWindow {
    HostWindow() {
        window = gtk_window_new();
        host = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(window), host);
        gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
        gtk_window_present(GTK_WINDOW(window));
        settle();
    }
    ~HostWindow() {
        gtk_window_destroy(GTK_WINDOW(window));
        settle();
    }
    GtkWidget* window = nullptr;
    GtkWidget* host = nullptr;
};

std::string title_of(std::size_t i, int round) { return "Item " + std::to_string(i) + "." + std::to_string(round); }

kuv::AnyValue label_props(std::string text) {
    kuv::LabelProps props;
    props.text = std::move(text);
    return kuv::AnyValue::make<kuv::LabelProps>(std::move(props));
}

kuv::AnyValue button_props(std::string title) {
    kuv::ButtonProps props;
    props.title = std::move(title);
    return kuv::AnyValue::make<kuv::ButtonProps>(std::move(props));
}

void BM_TreeLabelsAndButtons(benchmark::State& state) {
    if (!init_display()) return state.SkipWithError("no display");
    HostWindow shown;
    auto native = std::make_unique<kuv::gtk::NativeTree>();
    kuv::gtk::NativeTree* tree = native.get();
    kuv::install_tree(std::move(native));
    const kuv::NodeId container = kuv::with_tree([&](kuv::Tree& t) {
        const kuv::NodeId root = tree->mount_root(shown.host, 800, 600);
        const kuv::NodeId made = t.create_node("kuv.container", kuv::AnyValue{}, std::make_shared<kuv::PassThroughDelegate>(),
                                               {}, kuv::NativeView::Own, kuv::MeasureBoundary::Passes, kuv::root_owner());
        t.append_child(root, made);
        return made;
    });
    Phases phases(state);
    for (auto _ : state) {
        const kuv::Owner owner = kuv::create_owner();
        std::vector<kuv::NodeId> nodes;
        nodes.reserve(node_count);
        double seconds = 0;
        kuv::with_tree([&](kuv::Tree& t) {
            seconds += phases.run(0, [&] {
                for (std::size_t i = 0; i < node_count; ++i) {
                    const bool label = i % 2 == 0;
                    const auto props = label ? label_props(title_of(i, 0)) : button_props(title_of(i, 0));
                    nodes.push_back(t.create_node(label ? "kuv.label" : "kuv.button", props, nullptr, {}, kuv::NativeView::Own,
                                                  kuv::MeasureBoundary::Passes, owner));
                }
            });
            seconds += phases.run(1, [&] {
                for (const kuv::NodeId node : nodes) t.append_child(container, node);
            });
            seconds += phases.run(2, [&] {
                for (std::size_t i = 0; i < node_count; ++i) {
                    if (i % 2 == 0)
                        t.apply_update(nodes[i], kuv::label_update::Text{title_of(i, 1)}, kuv::Relayout::No);
                    else
                        t.apply_update(nodes[i], kuv::button_update::Title{title_of(i, 1)}, kuv::Relayout::No);
                }
            });
        });
        // The owner goes first, as when a view is taken down; each detached node then goes with its widget.
        kuv::dispose_owner(owner);
        seconds += phases.run(3, [&] {
            kuv::with_tree([&](kuv::Tree& t) {
                for (const kuv::NodeId node : nodes) t.detach(node);
            });
        });
        if (tree->widget_entries() != 2) return state.SkipWithError("destroyed nodes left widgets behind");
        state.SetIterationTime(seconds);
        settle();
    }
    kuv::install_tree(nullptr);
}
BENCHMARK(BM_TreeLabelsAndButtons)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same widgets as the tree makes them, with plain GTK calls.
void BM_PlainGtkLabelsAndButtons(benchmark::State& state) {
    if (!init_display()) return state.SkipWithError("no display");
    HostWindow shown;
    GtkWidget* container = gtk_fixed_new();
    gtk_fixed_put(GTK_FIXED(shown.host), container, 0, 0);
    Phases phases(state);
    for (auto _ : state) {
        std::vector<GtkWidget*> widgets;
        widgets.reserve(node_count);
        double seconds = phases.run(0, [&] {
            for (std::size_t i = 0; i < node_count; ++i) {
                GtkWidget* widget = nullptr;
                if (i % 2 == 0) {
                    widget = gtk_label_new(title_of(i, 0).c_str());
                    gtk_label_set_xalign(GTK_LABEL(widget), 0);
                } else {
                    widget = gtk_button_new_with_label(title_of(i, 0).c_str());
                    g_signal_connect(widget, "clicked", G_CALLBACK(+[](GtkButton*, gpointer) {}), nullptr);
                }
                widgets.push_back(GTK_WIDGET(g_object_ref_sink(widget)));
            }
        });
        seconds += phases.run(1, [&] {
            for (GtkWidget* widget : widgets) gtk_fixed_put(GTK_FIXED(container), widget, 0, 0);
        });
        seconds += phases.run(2, [&] {
            for (std::size_t i = 0; i < node_count; ++i) {
                if (i % 2 == 0) gtk_label_set_text(GTK_LABEL(widgets[i]), title_of(i, 1).c_str());
                else gtk_button_set_label(GTK_BUTTON(widgets[i]), title_of(i, 1).c_str());
            }
        });
        seconds += phases.run(3, [&] {
            for (GtkWidget* widget : widgets) {
                gtk_fixed_remove(GTK_FIXED(container), widget);
                g_object_unref(widget);
            }
        });
        state.SetIterationTime(seconds);
        settle();
    }
}
BENCHMARK(BM_PlainGtkLabelsAndButtons)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartUpToFirstFrame(benchmark::State& state, kuv::bench::Renderer renderer) {
    const std::filesystem::path data_home =
        std::filesystem::temp_directory_path() / ("kuv-gtk-tree-bench-" + std::to_string(getpid()));
    // The first start creates the planner's store; the measured ones open it.
    if (!kuv::bench::start_planner(data_home, renderer)) return state.SkipWithError("the probe reported no frame");
    kuv::bench::time_start_ups(state, data_home, renderer);
    std::filesystem::remove_all(data_home);
}
BENCHMARK_CAPTURE(BM_StartUpToFirstFrame, cairo, kuv::bench::Renderer::Cairo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StartUpToFirstFrame, default_renderer, kuv::bench::Renderer::Default)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
