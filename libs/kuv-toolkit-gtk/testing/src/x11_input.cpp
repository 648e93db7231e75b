/*
 * Drives the keyboard and pointer of an X server through its XTEST extension, so that programs
 * receive the events as from real devices. Every action ends by waiting until the server has
 * processed its requests, which keeps successive calls in order.
 */
#include <kuv/toolkit-gtk/testing/x11_input.hpp>

#include "x11_connection.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace kuv::gtk::testing {

X11Input::X11Input(const std::string& name) : m_display(open_tolerant_display(name)) {
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event_base, &error_base, &major, &minor)) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        close_tolerant_display(m_display);
        throw std::runtime_error("the X server has no XTEST extension");
    }
}

X11Input::~X11Input() { close_tolerant_display(m_display); }

void X11Input::focus(unsigned long window) const {
    XRaiseWindow(m_display, window);
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

namespace {

KeyCode key_code(::_XDisplay* display, const std::string& name) {
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) throw std::invalid_argument("no key for " + name);
    return code;
}

} // namespace

void X11Input::press_keys(const std::vector<std::string>& keysyms) const {
    // All names are resolved before the first press, so an unknown one throws while no key is held
    // down.
    std::vector<KeyCode> codes;
    for (const auto& name : keysyms) codes.push_back(key_code(m_display, name));
    for (const KeyCode code : codes) XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    // Keys come up in reverse order: Control_L and c go down in that order, then c is released
    // before Control_L.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(m_display, *code, False, CurrentTime);
    XSync(m_display, False);
}

void X11Input::key(const std::string& keysym, bool down) const {
    XTestFakeKeyEvent(m_display, key_code(m_display, keysym), down ? True : False, CurrentTime);
    XSync(m_display, False);
}

void X11Input::click(unsigned long window, int x, int y, unsigned button) const {
    // The click goes to whatever window lies on top at that point of the screen, so the target is
    // raised first.
    XRaiseWindow(m_display, window);
    move_to(window, x, y);
    press(button);
    release(button);
}

void X11Input::move_to(unsigned long window, int x, int y) const {
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &root_x, &root_y, &child);
    // XTEST takes positions relative to the root window; -1 stands for the screen the pointer is
    // on.
    XTestFakeMotionEvent(m_display, -1, root_x, root_y, CurrentTime);
    XSync(m_display, False);
}

void X11Input::press(unsigned button) const {
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XSync(m_display, False);
}

void X11Input::release(unsigned button) const {
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XSync(m_display, False);
}

} // namespace kuv::gtk::testing
