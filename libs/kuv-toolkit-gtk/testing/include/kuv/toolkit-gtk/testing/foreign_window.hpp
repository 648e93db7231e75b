// Test helper: a window of another program on the same X display, so a test
// can move the keyboard focus out of the program under test and back, as a
// user switching programs does.
//
//   kuv::gtk::testing::ForeignWindow other;
//   kuv::gtk::testing::X11Input().focus(other.id());
#pragma once

#include <string>

struct _XDisplay;  // Xlib's Display, kept out of the tests' includes

namespace kuv::gtk::testing {

class ForeignWindow {
public:
    // Connects to the display by name ($DISPLAY when empty) as a client of
    // its own and shows a small window, returning once the server mapped
    // it; throws std::runtime_error when it cannot.
    explicit ForeignWindow(const std::string& name = {});
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    unsigned long id() const { return m_window; }

private:
    ::_XDisplay* m_display;
    unsigned long m_window = 0;
};

} // namespace kuv::gtk::testing
