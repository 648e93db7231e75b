// The planner as `bench_gtk_tree` starts it: the program's own start-up, plus
// a watch for the main window's first painted frame. At that frame it writes
// "<monotonic ns> <PSS KiB>" to the descriptor KUV_STARTUP_PROBE_FD names
// and ends at once.
#include <kuv/startup/startup.hpp>
#include <ostrel/app.hpp>

#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

long proportional_set_kib() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        if (line.starts_with("Pss:")) return std::strtol(line.c_str() + 4, nullptr, 10);
    }
    return 0;
}

void report_first_frame(GdkFrameClock*, gpointer) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long frame_ns = now.tv_sec * 1000000000LL + now.tv_nsec;
    const char* fd = std::getenv("KUV_STARTUP_PROBE_FD");
    const std::string answer = std::to_string(frame_ns) + " " + std::to_string(proportional_set_kib()) + "\n";
    if (fd && write(std::atoi(fd), answer.data(), answer.size()) < 0) std::perror("probe");
    _exit(0);
}

// Polled from the main loop until the first window has a frame clock.
gboolean watch_main_window(gpointer) {
    if (!gtk_is_initialized()) return G_SOURCE_CONTINUE;
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
        GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
        g_object_unref(window);
        if (!clock) continue;
        g_signal_connect(clock, "after-paint", G_CALLBACK(report_first_frame), nullptr);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    g_timeout_add(1, watch_main_window, nullptr);
    kuv::startup::launch(ostrel::app_config());
    return 0;
}
