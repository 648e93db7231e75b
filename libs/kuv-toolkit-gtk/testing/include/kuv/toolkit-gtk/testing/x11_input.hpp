// Test helper: real keyboard and pointer input on an X display, made by the
// XTEST extension, so events reach a program through the server and the
// toolkit's whole input path, as a user's would.
#pragma once

#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display, kept out of the tests' includes

namespace kuv::gtk::testing {

class X11Input {
public:
    // Opens the display by name ($DISPLAY when empty); throws
    // std::runtime_error when it cannot or when the server has no XTEST.
    explicit X11Input(const std::string& name = {});
    ~X11Input();
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;

    // Gives the window the keyboard focus, as a window manager would.
    void focus(unsigned long window) const;
    // Presses the keys in order and releases them in reverse ("Control_L",
    // "s"); throws std::invalid_argument for a key the keyboard lacks.
    void press_keys(const std::vector<std::string>& keysyms) const;
    // Presses or releases one key, so a click can be made with it held.
    void key(const std::string& keysym, bool down) const;
    // Moves the pointer to a point of the window and clicks the button.
    void click(unsigned long window, int x, int y, unsigned button = 1) const;
    // The steps of a drag, so the program can see each one: the pointer to
    // a point of the window, a button pressed or released where it is.
    void move_to(unsigned long window, int x, int y) const;
    void press(unsigned button = 1) const;
    void release(unsigned button = 1) const;

private:
    ::_XDisplay* m_display;
};

} // namespace kuv::gtk::testing
