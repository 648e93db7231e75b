/*
 * Opens a client connection of its own, shows a small top-level window on it, and holds both until
 * destruction; the constructor blocks until the window is mapped.
 */
#include <kuv/toolkit-gtk/testing/foreign_window.hpp>

#include "x11_connection.hpp"

#include <X11/Xlib.h>

namespace kuv::gtk::testing {

ForeignWindow::ForeignWindow(const std::string& name) : m_display(open_tolerant_display(name)) {
    const int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, 64, 64, 0,
                                   BlackPixel(m_display, screen), WhitePixel(m_display, screen));
    XStoreName(m_display, m_window, "Another program");
    // Selected before mapping, since a MapNotify sent earlier would be missed and the loop below
    // would wait forever.
    XSelectInput(m_display, m_window, StructureNotifyMask);
    XMapRaised(m_display, m_window);
    // Focus can be given only to a window the server shows.
    XEvent event;
    do {
        XWindowEvent(m_display, m_window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
}

ForeignWindow::~ForeignWindow() {
    XDestroyWindow(m_display, m_window);
    close_tolerant_display(m_display);
}

} // namespace kuv::gtk::testing
