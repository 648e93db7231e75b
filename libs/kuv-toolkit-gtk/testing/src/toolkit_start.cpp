#include <kuv/toolkit-gtk/testing/toolkit_start.hpp>

#include <adwaita.h>
#include <gtk/gtk.h>

#include <chrono>
#include <thread>

namespace kuv::gtk::testing {
namespace {

// GTK may count itself set up after a refused connection all the same; the
// display is then opened here.
bool toolkit_has_display() {
    const bool initialised = gtk_init_check();
    if (gdk_display_get_default() != nullptr) return initialised;
    GdkDisplay* display = gdk_display_open(nullptr);
    if (display == nullptr) return false;
    gdk_display_manager_set_default_display(gdk_display_manager_get(), display);
    return gtk_init_check();
}

} // namespace

bool start_toolkit() {
    static const bool ready = [] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!toolkit_has_display()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        adw_init();
        return true;
    }();
    return ready;
}

} // namespace kuv::gtk::testing
