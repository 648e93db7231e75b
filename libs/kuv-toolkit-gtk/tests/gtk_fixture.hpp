// Shared by the toolkit tests that need a display: GTK and libadwaita set up
// once per process, and a way to let the main loop run until something
// happened.
#pragma once

#include "../src/lib/widget_release.hpp"

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <kuv/toolkit-gtk/testing/toolkit_start.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kuv::gtk::testing {

inline void init_toolkit() { ASSERT_TRUE(start_toolkit()) << "no display: run under xvfb-run"; }

// Iterates the default main context until the condition holds; false when
// it did not within the time. The time is generous: a busy machine may keep
// the test from running for seconds.
inline bool run_until(const std::function<bool()>& condition,
                      std::chrono::milliseconds within = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

// Runs what is due now, a bounded number of turns.
inline void run_due_sources() {
    for (int turn = 0; turn < 100 && g_main_context_pending(nullptr); ++turn) g_main_context_iteration(nullptr, FALSE);
}

// Lets pending sources run for a while: only where nothing is to happen, or
// where a gesture needs real time to pass. What is already due runs even
// when a busy machine let the whole while pass before the first look.
inline void run_for(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    run_due_sources();
    run_until([&] { return std::chrono::steady_clock::now() >= until; }, duration + std::chrono::seconds(1));
}

// A flag that a GLib callback raises; each source that may raise it holds
// a share, so a callback that comes after the test gave up harms nothing.
struct RaisedFlag {
    std::shared_ptr<bool> raised = std::make_shared<bool>(false);
    gpointer share() const { return new std::shared_ptr<bool>(raised); }
    static void raise(gpointer shared) { **static_cast<std::shared_ptr<bool>*>(shared) = true; }
    static void release(gpointer shared) { delete static_cast<std::shared_ptr<bool>*>(shared); }
};

// Waits until the steps queued so far at the idle priority or above ran: a
// step queued behind them at that priority runs after them.
inline bool run_queued_steps() {
    const RaisedFlag ran;
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer flag) {
            RaisedFlag::raise(flag);
            return G_SOURCE_REMOVE;
        },
        ran.share(), RaisedFlag::release);
    return run_until([&] { return *ran.raised; });
}

// Takes in what the display server sent so far, input made through it
// among it, and runs the steps that queued: a round trip to the server
// brings every event it sent before its answer.
inline bool take_display_events() {
    gdk_display_sync(gdk_display_get_default());
    run_due_sources();
    return run_queued_steps();
}

// Waits for the widget's next frame: layout and drawing ran once more.
inline bool run_to_next_frame(GtkWidget* widget) {
    const RaisedFlag ticked;
    gtk_widget_add_tick_callback(
        widget,
        [](GtkWidget*, GdkFrameClock*, gpointer flag) {
            RaisedFlag::raise(flag);
            return G_SOURCE_REMOVE;
        },
        ticked.share(), RaisedFlag::release);
    return run_until([&] { return *ticked.raised; });
}

// Takes in the input made so far through the display server. GTK holds a
// pointer's last move back until the window's next frame, and hands it on
// after that frame.
inline bool take_input(GtkWidget* window) {
    return take_display_events() && run_to_next_frame(window) && run_queued_steps();
}

// How long a press must be held to become a long press.
inline std::chrono::milliseconds long_press_time() {
    int milliseconds = 0;
    g_object_get(gtk_settings_get_default(), "gtk-long-press-time", &milliseconds, nullptr);
    return std::chrono::milliseconds(milliseconds);
}

// Widgets GTK finalises leave the renderer's stores, as in a running
// application, also in tests that build widgets without a tree.
class GtkTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_toolkit();
        detail::release_store_entries_at_finalisation();
    }
};

// An undecorated 300 by 120 window with two labelled 100-pixel squares, one
// at the left and one at the right: room for a pointer to move between them.
struct TwoSquares {
    GtkWidget* window = nullptr;
    GtkWidget* left = nullptr;
    GtkWidget* right = nullptr;
};

inline TwoSquares two_squares(const char* left_text, const char* right_text) {
    TwoSquares made;
    made.window = gtk_window_new();
    gtk_window_set_decorated(GTK_WINDOW(made.window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(made.window), 300, 120);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_window_set_child(GTK_WINDOW(made.window), fixed);
    made.left = gtk_label_new(left_text);
    made.right = gtk_label_new(right_text);
    for (GtkWidget* square : {made.left, made.right}) gtk_widget_set_size_request(square, 100, 100);
    gtk_fixed_put(GTK_FIXED(fixed), made.left, 10, 10);
    gtk_fixed_put(GTK_FIXED(fixed), made.right, 190, 10);
    return made;
}


// A box around one child that counts how often GTK lays it out: a change
// below it that asks for a new layout of the window passes through it.
struct LayoutCounter {
    GtkWidget* box = nullptr;
    std::shared_ptr<int> layouts = std::make_shared<int>(0);
};

inline LayoutCounter layout_counter(GtkWidget* child) {
    LayoutCounter counter{gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)};
    const auto measure = [](GtkWidget* box, GtkOrientation orientation, int for_size, int* minimum, int* natural,
                            int* minimum_baseline, int* natural_baseline) {
        gtk_widget_measure(gtk_widget_get_first_child(box), orientation, for_size, minimum, natural, minimum_baseline,
                           natural_baseline);
    };
    const auto allocate = [](GtkWidget* box, int width, int height, int baseline) {
        ++*static_cast<std::shared_ptr<int>*>(g_object_get_data(G_OBJECT(box), "kuv-test-layouts"))->get();
        gtk_widget_allocate(gtk_widget_get_first_child(box), width, height, baseline, nullptr);
    };
    gtk_widget_set_layout_manager(counter.box, gtk_custom_layout_new(nullptr, measure, allocate));
    g_object_set_data_full(G_OBJECT(counter.box), "kuv-test-layouts", new std::shared_ptr<int>(counter.layouts),
                           [](gpointer shared) { delete static_cast<std::shared_ptr<int>*>(shared); });
    gtk_box_append(GTK_BOX(counter.box), child);
    return counter;
}

// The first widget below `root` (itself included), depth first, that the
// test accepts.
inline GtkWidget* find_widget(GtkWidget* root, const std::function<bool(GtkWidget*)>& test) {
    if (root == nullptr) return nullptr;
    if (test(root)) return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = find_widget(child, test)) return found;
    return nullptr;
}

// Widgets below `widget` (itself included), found by type, in tree order.
inline void collect_of_type(GtkWidget* widget, GType type, std::vector<GtkWidget*>& found) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) found.push_back(widget);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        collect_of_type(child, type, found);
}

// The first event controller of `widget` that the test accepts; null without one.
inline GtkEventController* find_controller(GtkWidget* widget, const std::function<bool(GtkEventController*)>& test) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    GtkEventController* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers) && !found; ++i) {
        auto* item = GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, i));
        if (test(item)) found = item;
        g_object_unref(item);
    }
    g_object_unref(controllers);
    return found;
}

// The key controller of `widget` that sees keys before the widget does,
// as a control that acts on a key installs it; null without one.
inline GtkEventController* capture_key_controller(GtkWidget* widget) {
    return find_controller(widget, [](GtkEventController* item) {
        return GTK_IS_EVENT_CONTROLLER_KEY(item) && gtk_event_controller_get_propagation_phase(item) == GTK_PHASE_CAPTURE;
    });
}

// The event controller of `widget` given that name; null without one.
inline GtkEventController* named_controller(GtkWidget* widget, const char* name) {
    return find_controller(widget, [name](GtkEventController* item) {
        return g_strcmp0(gtk_event_controller_get_name(item), name) == 0;
    });
}

} // namespace kuv::gtk::testing
