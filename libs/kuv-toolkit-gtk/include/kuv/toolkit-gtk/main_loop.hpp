// The ways work reaches the GLib main loop of the main thread.
//
// `idle_add_once` and `timeout_add_once` carry the framework's main and
// delayed posters: callable from any thread, the closure runs once on the
// main loop at GLib's default priority (0), after pending sources of that
// priority. `defer_idle` is for the main thread's own deferred steps: it runs
// at the idle priority (200), after input and redraws. `on_next_frame` waits
// for a widget's next frame, `at_next_layout` for its next layout pass. A
// closure whose source is removed before it ran is dropped unrun. Every
// closure runs under the FFI guard.
//
//   kuv::gtk::idle_add_once([result = std::move(result)]() mutable { show(std::move(result)); });
#pragma once

#include <kuv/base/once_fn.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>

namespace kuv::gtk {

// Returns the GLib source id.
guint idle_add_once(OnceFn<void()> callback);
guint timeout_add_once(std::uint32_t delay_ms, OnceFn<void()> callback);

// Main thread only: the closure is bound to the calling thread, which must be
// able to own the default main context (kuv::Panic otherwise).
guint defer_idle(OnceFn<void()> callback);

// Runs once GTK is done with the input event it is handling, before the
// next event and before the next redraw (GLib's high priority).
guint after_this_event(OnceFn<void()> callback);

// Runs once GTK has taken in the changes of the icon theme made before it
// (the application's start makes one: libadwaita adds its icons). GTK takes
// them in from an idle of its own, in which every image loads its icon
// again, so a window shown from here draws its icons in its first frame only.
guint after_theme_changes(OnceFn<void()> callback);

// A wait for one frame of a widget.
class NextFrame final {
public:
    NextFrame() = default;
    // Whether the frame came and the callback ran.
    bool fired() const { return m_state && m_state->fired; }
    // Withdraws the callback unless it already ran.
    void cancel();

private:
    friend NextFrame on_next_frame(GtkWidget* widget, OnceFn<void(double frame_seconds)> callback);
    struct State {
        bool fired = false;
        guint tick = 0;
        GWeakRef widget;
    };
    std::shared_ptr<State> m_state;
};

// Runs the callback in the layout phase of the widget's frame clock, after
// GTK's allocation and before the frame is painted: widgets the callback
// places are allocated in the same frame. A widget without a frame clock
// (not realized) gets it at idle, as `defer_idle` runs it.
void at_next_layout(GtkWidget* widget, OnceFn<void()> callback);

// Runs the callback with the frame clock's frame time in seconds at the
// widget's next frame; a widget that never draws again never fires it.
NextFrame on_next_frame(GtkWidget* widget, OnceFn<void(double frame_seconds)> callback);

} // namespace kuv::gtk
