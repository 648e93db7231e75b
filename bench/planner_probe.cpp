// The planner as the benchmarks start it: the program's own start-up, plus a
// watch for the main window's first painted frame. At that frame it writes
// "first <monotonic ns> <PSS KiB> <anonymous KiB> <item list rows>" to the
// descriptor KUV_PROBE_FD names.
// With KUV_PROBE_STEP "loaded" it then watches for the first painted frame
// whose item list has KUV_PROBE_ROWS rows, or any item row without it (the
// stored items, read in parts)
// and writes "loaded <monotonic ns> <PSS KiB> <longest stall ns> <anonymous KiB>
// <longest busy ns>", the stall being the longest time between two turns of
// the main loop from the first frame to that one: how long input could have
// waited; the busy time the longest main thread's processor time between
// two turns, which a loaded machine does not stretch.
// With another step it waits for a frame with KUV_PROBE_ROWS rows when that
// is set (so the step does not share the main loop with the loading), lets
// the window settle, focuses it and rests the pointer over the item list,
// lets it take them in, and does one step with real key presses through the
// X server:
//   "search"   types "z" into the window's search field;
//   "capture"  presses Enter in the quick capture field holding a title;
// and writes "step <ns> key <monotonic ns>" from the key to the first painted
// frame in which the item list's row count shows the result, and when the
// key was pressed (to cut a profile to the step). With KUV_PROBE_PHASES set
// it also writes "phase <name> <ns>" as each phase of the frame clock ends
// after the key: where the frame's time goes. After a capture it also writes
// "editor <ns>" from the key to the first painted frame that holds the new
// item's editor. Then it ends at once.
#include <kuv/core/tree_ops.hpp>
#include <kuv/startup/startup.hpp>
#include <kuv/toolkit-gtk/testing/x11_input.hpp>
#include <ostrel/app.hpp>

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr guint settle_ms = 2000;
// For the window to take in its focus and the pointer before a step's key.
constexpr guint input_settle_ms = 500;
// Software GL on a busy machine takes several seconds to show 100,000 items.
constexpr guint step_timeout_ms = 60000;

long long clock_ns(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

long long monotonic_ns() { return clock_ns(CLOCK_MONOTONIC); }
// The processor time the calling thread has used.
long long thread_busy_ns() { return clock_ns(CLOCK_THREAD_CPUTIME_ID); }

// A line of /proc/self/smaps_rollup in KiB: "Pss:", or "Anonymous:" (the
// process's own memory, which libraries shared with other programs do not
// blur).
long rollup_kib(std::string_view name) {
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        if (line.starts_with(name)) return std::strtol(line.c_str() + name.size(), nullptr, 10);
    }
    return 0;
}

long proportional_set_kib() { return rollup_kib("Pss:"); }
long anonymous_kib() { return rollup_kib("Anonymous:"); }

void answer(const std::string& line) {
    const char* fd = std::getenv("KUV_PROBE_FD");
    if (fd && write(std::atoi(fd), line.data(), line.size()) < 0) std::perror("probe");
}

std::string step_name() {
    const char* step = std::getenv("KUV_PROBE_STEP");
    return step ? step : "";
}

GtkWidget* main_window() {
    GListModel* windows = gtk_window_get_toplevels();
    if (g_list_model_get_n_items(windows) == 0) return nullptr;
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, 0));
    g_object_unref(window);
    return window;
}

// The first widget at or under `root` that `wanted` accepts, depth first.
GtkWidget* find_widget(GtkWidget* root, const std::function<bool(GtkWidget*)>& wanted) {
    if (wanted(root)) return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = find_widget(child, wanted)) return found;
    }
    return nullptr;
}

// The item list: the list view with the most rows.
GListModel* item_rows(GtkWidget* window) {
    GListModel* best = nullptr;
    std::function<void(GtkWidget*)> visit = [&](GtkWidget* widget) {
        if (GTK_IS_LIST_VIEW(widget)) {
            GListModel* model = G_LIST_MODEL(gtk_list_view_get_model(GTK_LIST_VIEW(widget)));
            if (model && (!best || g_list_model_get_n_items(model) > g_list_model_get_n_items(best))) best = model;
        }
        for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
            visit(child);
    };
    visit(window);
    return best;
}

GtkWidget* capture_field() {
    const auto node = kuv::tree::find_by_element_id("quick_capture");
    if (!node) return nullptr;
    const auto view = kuv::tree::native_view(*node);
    if (!view) return nullptr;
    return find_widget(static_cast<GtkWidget*>(view->get()), [](GtkWidget* widget) { return GTK_IS_TEXT(widget); });
}

// The list view under the node named "item_list".
GtkWidget* item_list_view() {
    const auto node = kuv::tree::find_by_element_id("item_list");
    const auto view = node ? kuv::tree::native_view(*node) : std::nullopt;
    if (!view) return nullptr;
    return find_widget(static_cast<GtkWidget*>(view->get()), [](GtkWidget* widget) { return GTK_IS_LIST_VIEW(widget); });
}

struct PendingStep {
    GListModel* rows = nullptr;
    guint rows_before = 0;
    long long key_ns = 0;
};
PendingStep pending;

constexpr const char* captured_title = "Captured by the benchmark";

// An item's editor on screen: its title field, which is built with the
// window but shown only while an item is open.
GtkWidget* shown_title_field() {
    const auto node = kuv::tree::find_by_element_id("item_title");
    const auto view = node ? kuv::tree::native_view(*node) : std::nullopt;
    if (!view) return nullptr;
    GtkWidget* field = static_cast<GtkWidget*>(view->get());
    return gtk_widget_get_mapped(field) ? field : nullptr;
}

bool editor_shown() { return shown_title_field() != nullptr; }

// The new item's editor: its title field on screen, holding the captured title.
bool captured_editor_shown() {
    GtkWidget* field = shown_title_field();
    return field && GTK_IS_EDITABLE(field) && std::string_view(gtk_editable_get_text(GTK_EDITABLE(field))) == captured_title;
}

void note_phase(GdkFrameClock*, gpointer name) {
    if (std::getenv("KUV_PROBE_PHASES"))
        answer(std::string("phase ") + static_cast<const char*>(name) + " " + std::to_string(monotonic_ns() - pending.key_ns) + "\n");
}

void report_step(GdkFrameClock*, gpointer) {
    static bool row_reported = false;
    note_phase(nullptr, const_cast<char*>("after-paint"));
    if (!row_reported) {
        if (g_list_model_get_n_items(pending.rows) == pending.rows_before) return;
        answer("step " + std::to_string(monotonic_ns() - pending.key_ns) + " key " + std::to_string(pending.key_ns) + "\n");
        row_reported = true;
    }
    if (step_name() == "capture") {
        if (!captured_editor_shown()) return;
        answer("editor " + std::to_string(monotonic_ns() - pending.key_ns) + "\n");
    }
    _exit(0);
}

gboolean give_up(gpointer) {
    std::fputs("probe: the step showed no result\n", stderr);
    _exit(1);
}

kuv::gtk::testing::X11Input& step_input() {
    static kuv::gtk::testing::X11Input input;
    return input;
}

// Presses the step's key and watches the frames for the row count to change.
gboolean press_step_key(gpointer) {
    GtkWidget* window = main_window();
    pending.rows_before = g_list_model_get_n_items(pending.rows);
    for (const char* phase : {"flush-events", "before-paint", "update", "layout", "paint"})
        g_signal_connect(gtk_widget_get_frame_clock(window), phase, G_CALLBACK(note_phase), const_cast<char*>(phase));
    g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(report_step), nullptr);
    g_timeout_add(step_timeout_ms, give_up, nullptr);
    pending.key_ns = monotonic_ns();
    step_input().press_keys({step_name() == "search" ? "z" : "Return"});
    return G_SOURCE_REMOVE;
}

// Rests the pointer over the middle of the item list, as a hand on the
// mouse leaves it, in the window's X coordinates.
void rest_pointer_on_list(GtkWidget* window, unsigned long xid) {
    GtkWidget* list = item_list_view();
    double x = 0, y = 0, surface_x = 0, surface_y = 0;
    if (!list || !gtk_widget_translate_coordinates(list, window, gtk_widget_get_width(list) / 2.0,
                                                   gtk_widget_get_height(list) / 2.0, &x, &y)) {
        std::fputs("probe: the item list has no place in the window\n", stderr);
        _exit(1);
    }
    gtk_native_get_surface_transform(GTK_NATIVE(window), &surface_x, &surface_y);
    step_input().move_to(xid, static_cast<int>(x + surface_x), static_cast<int>(y + surface_y));
}

// Focuses the window and the field and rests the pointer over the list,
// then presses the key once the window has taken them in: the first input
// the window hears otherwise costs the step's frame the hover of the widgets
// under the pointer, which a user's earlier moves of the mouse have settled.
gboolean run_step(gpointer) {
    GtkWidget* window = main_window();
    pending.rows = window ? item_rows(window) : nullptr;
    const std::string step = step_name();
    GtkWidget* field = nullptr;
    if (step == "search") {
        field = window ? find_widget(window, [](GtkWidget* widget) { return GTK_IS_SEARCH_ENTRY(widget); }) : nullptr;
    } else if (step == "capture") {
        field = capture_field();
        if (field) gtk_editable_set_text(GTK_EDITABLE(field), captured_title);
    }
    if (!pending.rows || !field || editor_shown()) {
        std::fprintf(stderr, "probe: no item list, no field or an editor already open for step \"%s\"\n", step.c_str());
        _exit(1);
    }
    const unsigned long xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    step_input().focus(xid);
    rest_pointer_on_list(window, xid);
    gtk_widget_grab_focus(field);
    g_timeout_add(input_settle_ms, press_step_key, nullptr);
    return G_SOURCE_REMOVE;
}

// The main loop's turns while the items load, watched by a source of the
// highest priority due every millisecond.
struct StallWatch {
    long long first_frame_ns = 0;
    long long last_turn_ns = 0;
    long long longest_ns = 0;
    long long last_turn_busy_ns = 0;
    long long longest_busy_ns = 0;
    // The frame clock's phases heard since the last turn, for KUV_PROBE_TURNS,
    // each with the busy time into the turn once the handlers connected before
    // the probe's were done (GTK's layout and paint, the lists' splicing).
    std::string phases;
};
StallWatch stalls;

// With KUV_PROBE_TURNS set to a number of milliseconds, each turn that kept
// the main thread busy longer is written as "turn <ms since the first frame>
// <wall ms> <busy ms> [<phase>@<busy ms into the turn> ...] at <monotonic
// ns>": which turns are long, whether a frame's phases or other work took
// their time, and when the turn began (to cut a profile to it).
void trace_turn(long long now, long long busy) {
    static const char* const limit = std::getenv("KUV_PROBE_TURNS");
    if (!limit) return;
    const long long took = busy - stalls.last_turn_busy_ns;
    if (took >= std::atoll(limit) * 1000000LL)
        answer("turn " + std::to_string((stalls.last_turn_ns - stalls.first_frame_ns) / 1000000.0) + " " +
               std::to_string((now - stalls.last_turn_ns) / 1000000.0) + " " + std::to_string(took / 1000000.0) +
               stalls.phases + " at " + std::to_string(stalls.last_turn_ns) + "\n");
    stalls.phases.clear();
}

void note_turn_phase(GdkFrameClock*, gpointer name) {
    if (std::getenv("KUV_PROBE_TURNS"))
        stalls.phases += " " + std::string(static_cast<const char*>(name)) + "@" +
                         std::to_string((thread_busy_ns() - stalls.last_turn_busy_ns) / 1000000.0);
}

gboolean note_turn(gpointer) {
    const long long now = monotonic_ns();
    const long long busy = thread_busy_ns();
    if (stalls.last_turn_ns) {
        stalls.longest_ns = std::max(stalls.longest_ns, now - stalls.last_turn_ns);
        stalls.longest_busy_ns = std::max(stalls.longest_busy_ns, busy - stalls.last_turn_busy_ns);
        trace_turn(now, busy);
    }
    stalls.last_turn_ns = now;
    stalls.last_turn_busy_ns = busy;
    return G_SOURCE_CONTINUE;
}

// The rows of the list view under the node named "item_list".
GListModel* item_list_rows() {
    GtkWidget* list = item_list_view();
    return list ? G_LIST_MODEL(gtk_list_view_get_model(GTK_LIST_VIEW(list))) : nullptr;
}

// The rows the list holds once every item is shown.
guint loaded_rows() {
    const char* rows = std::getenv("KUV_PROBE_ROWS");
    // Without items the list holds one row: the view that says it is empty.
    return rows ? static_cast<guint>(std::strtoul(rows, nullptr, 10)) : 2;
}

guint shown_rows() {
    GListModel* rows = item_list_rows();
    return rows ? g_list_model_get_n_items(rows) : 0;
}

void report_loaded(GdkFrameClock*, gpointer) {
    if (shown_rows() < loaded_rows()) return;
    note_turn(nullptr);
    answer("loaded " + std::to_string(monotonic_ns()) + " " + std::to_string(proportional_set_kib()) + " " +
           std::to_string(stalls.longest_ns) + " " + std::to_string(anonymous_kib()) + " " +
           std::to_string(stalls.longest_busy_ns) + "\n");
    _exit(0);
}

guint load_limit = 0;

void step_once_loaded(GdkFrameClock* clock, gpointer) {
    if (shown_rows() < loaded_rows()) return;
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(step_once_loaded), nullptr);
    g_source_remove(load_limit);
    g_timeout_add(settle_ms, run_step, nullptr);
}

void report_first_frame(GdkFrameClock* clock, gpointer) {
    answer("first " + std::to_string(monotonic_ns()) + " " + std::to_string(proportional_set_kib()) + " " +
           std::to_string(anonymous_kib()) + " " + std::to_string(shown_rows()) + "\n");
    if (step_name().empty()) _exit(0);
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(report_first_frame), nullptr);
    if (step_name() == "loaded") {
        stalls.first_frame_ns = monotonic_ns();
        for (const char* phase : {"flush-events", "before-paint", "update", "layout", "paint", "after-paint"})
            g_signal_connect(clock, phase, G_CALLBACK(note_turn_phase), const_cast<char*>(phase));
        g_timeout_add_full(G_PRIORITY_HIGH, 1, note_turn, nullptr, nullptr);
        g_signal_connect(clock, "after-paint", G_CALLBACK(report_loaded), nullptr);
        g_timeout_add(step_timeout_ms, give_up, nullptr);
        return;
    }
    if (std::getenv("KUV_PROBE_ROWS")) {
        load_limit = g_timeout_add(step_timeout_ms, give_up, nullptr);
        g_signal_connect(clock, "after-paint", G_CALLBACK(step_once_loaded), nullptr);
    } else {
        g_timeout_add(settle_ms, run_step, nullptr);
    }
}

// Polled from the main loop until the first window has a frame clock.
gboolean watch_main_window(gpointer) {
    if (!gtk_is_initialized()) return G_SOURCE_CONTINUE;
    GtkWidget* window = main_window();
    GdkFrameClock* clock = window ? gtk_widget_get_frame_clock(window) : nullptr;
    if (!clock) return G_SOURCE_CONTINUE;
    g_signal_connect(clock, "after-paint", G_CALLBACK(report_first_frame), nullptr);
    return G_SOURCE_REMOVE;
}

} // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    g_timeout_add(1, watch_main_window, nullptr);
    kuv::startup::launch(ostrel::app_config());
    return 0;
}
