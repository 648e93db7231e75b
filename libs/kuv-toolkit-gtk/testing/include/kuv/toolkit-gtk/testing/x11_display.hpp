// Test helper: looking at an X display from outside the program under test,
// as a user (or a window manager) would: its top-level windows with their
// titles and sizes, and a screenshot of the whole screen.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display, kept out of the tests' includes

namespace kuv::gtk::testing {

struct X11Window {
    unsigned long id = 0;
    // The process that owns the window (_NET_WM_PID), 0 when unknown.
    long pid = 0;
    std::string title;
    int width = 0;
    int height = 0;
    bool viewable = false;
};

class X11Display {
public:
    // Opens the display by name ($DISPLAY when empty); throws
    // std::runtime_error when it cannot.
    explicit X11Display(const std::string& name = {});
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // The children of the root window that are mapped and viewable.
    std::vector<X11Window> viewable_windows() const;
    // Asks the window to close, as a window manager's close button does.
    void request_close(unsigned long window) const;
    // Gives the window a new size, as a user dragging its edge does.
    void resize(unsigned long window, unsigned width, unsigned height) const;
    // Writes the root window's pixels as a PNG; false when it cannot.
    bool save_screenshot(const std::filesystem::path& png) const;

private:
    ::_XDisplay* m_display;
};

} // namespace kuv::gtk::testing
