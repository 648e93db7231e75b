/*
 * Keeps a list of the connections whose X errors are dropped, under a lock, because Xlib has a
 * single error handler for the whole process.
 */
#include "x11_connection.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace kuv::gtk::testing {
namespace {

std::mutex g_lock;
std::vector<Display*> g_tolerant;
XErrorHandler g_previous = nullptr;

int ignore_own_errors(Display* display, XErrorEvent* error) {
    XErrorHandler forward = nullptr;
    {
        std::lock_guard guard(g_lock);
        if (std::ranges::find(g_tolerant, display) != g_tolerant.end()) return 0;
        forward = g_previous;
    }
    return forward ? forward(display, error) : 0;
}

} // namespace

Display* open_tolerant_display(const std::string& name) {
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display) throw std::runtime_error("cannot open the X display");
    std::lock_guard guard(g_lock);
    if (g_tolerant.empty()) {
        XErrorHandler replaced = XSetErrorHandler(ignore_own_errors);
        // Storing the handler as its own predecessor would make it call itself without end for an
        // error on any other connection.
        if (replaced != ignore_own_errors) g_previous = replaced;
    }
    g_tolerant.push_back(display);
    return display;
}

void close_tolerant_display(Display* display) {
    {
        std::lock_guard guard(g_lock);
        std::erase(g_tolerant, display);
    }
    // Closing syncs with the server and may run the error handler, which takes the same lock.
    XCloseDisplay(display);
}

} // namespace kuv::gtk::testing
