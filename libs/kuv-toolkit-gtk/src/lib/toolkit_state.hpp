// The renderer's per-thread state: what it must remember beside the widgets.
// Each table has its own borrow guard and is borrowed for one lookup or
// update only, never across a signal emission or an event delivery.
#pragma once

#include <kuv/base/borrow_cell.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace kuv::gtk::detail {

// One hold on the application, let go when the slot is emptied or the thread ends.
class ApplicationHold final {
public:
    ApplicationHold() = default;
    ApplicationHold(const ApplicationHold&) = delete;
    ApplicationHold& operator=(const ApplicationHold&) = delete;
    ~ApplicationHold() { release(); }

    bool is_held() const { return m_held; }
    void hold(GApplication* application) {
        if (m_held) return;
        g_application_hold(application);
        m_application = WeakRef<GApplication>(application);
        m_held = true;
    }
    void release() {
        if (!std::exchange(m_held, false)) return;
        if (auto alive = m_application.get()) g_application_release(alive.get());
        m_application = {};
    }

private:
    WeakRef<GApplication> m_application;
    bool m_held = false;
};

struct ToolkitState {
    BorrowCell<std::shared_ptr<const EventSink>> event_sink{{}, "kuv-toolkit-gtk: event sink already in use"};
    // The window that last became active.
    BorrowCell<WeakRef<GtkWindow>> active_window{{}, "kuv-toolkit-gtk: active window already in use"};
    // Whether one of the application's windows was active at the last check.
    bool app_active = false;
    // The application that `run_application` is running, and the one hold on it.
    WeakRef<GApplication> application;
    ApplicationHold application_hold;
    WeakRef<GtkWindow> main_window;
    // The pointer kind last reported (0 touch, 1 mouse, 2 stylus).
    std::optional<PointerDevice> last_pointer_kind;
};

// The calling thread's state, created on first use; kuv::Panic once the
// thread's state was dropped at thread exit.
ToolkitState& toolkit_state();

} // namespace kuv::gtk::detail
