/*
 * Runs callbacks at most once from the GLib main loop: in an idle, after a delay, at the next
 * layout phase or on the next frame tick. A callback travels in a heap record given to GLib or GTK
 * as user data, and the destroy notification paired with it frees that record whether or not it
 * ran. The C entry points move the callback out of the record and call it inside
 * process::ffi_guard. A layout wait falls back to a deferred idle when the widget has no frame
 * clock.
 */
#include <kuv/base/panic.hpp>
#include <kuv/process/ffi_guard.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <thread>
#include <utility>

namespace kuv::gtk {
namespace {

// Owned by its GLib source: freed by the source's destroy notification,
// which also drops a closure that never ran.
struct PendingCallback {
    OnceFn<void()> callback;
    bool in_use = false;
};

gboolean run_pending(gpointer data) noexcept {
    auto* cell = static_cast<PendingCallback*>(data);
    process::ffi_guard([cell] {
        // Tested before the empty check: during a run the callback has already been moved out, so
        // a second entry would otherwise return unnoticed.
        if (cell->in_use) throw Panic("kuv-toolkit-gtk: a posted callback was entered twice");
        if (!cell->callback) return;
        cell->in_use = true;
        struct Release {
            PendingCallback* cell;
            ~Release() { cell->in_use = false; }
        } release{cell};
        auto callback = std::exchange(cell->callback, OnceFn<void()>{});
        std::move(callback)();
    });
    return G_SOURCE_REMOVE;
}

void drop_pending(gpointer data) noexcept { delete static_cast<PendingCallback*>(data); }

guint add_idle(int priority, OnceFn<void()> callback) {
    return g_idle_add_full(priority, &run_pending, new PendingCallback{std::move(callback)}, &drop_pending);
}

} // namespace

// Priority 0 runs ahead of GTK's redraw at 120, unlike G_PRIORITY_DEFAULT_IDLE at 200.
guint idle_add_once(OnceFn<void()> callback) { return add_idle(G_PRIORITY_DEFAULT, std::move(callback)); }

guint timeout_add_once(std::uint32_t delay_ms, OnceFn<void()> callback) {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, &run_pending, new PendingCallback{std::move(callback)},
                              &drop_pending);
}

// At -100 it goes before events and timeouts waiting at default priority 0.
guint after_this_event(OnceFn<void()> callback) { return add_idle(G_PRIORITY_HIGH, std::move(callback)); }

// GTK takes in icon theme changes at GTK_PRIORITY_RESIZE - 2, that is
// G_PRIORITY_HIGH_IDLE + 8.
guint after_theme_changes(OnceFn<void()> callback) { return add_idle(G_PRIORITY_HIGH_IDLE + 9, std::move(callback)); }

guint defer_idle(OnceFn<void()> callback) {
    GMainContext* context = g_main_context_default();
    // Succeeds when this thread owns the context or no thread does, so work can be queued before
    // the loop starts; the loop must then run on this thread, which the closure checks.
    if (!g_main_context_acquire(context))
        throw Panic("kuv-toolkit-gtk: deferred work needs the main context, which another thread owns");
    const auto owner = std::this_thread::get_id();
    const guint id = add_idle(G_PRIORITY_DEFAULT_IDLE, [owner, callback = std::move(callback)]() mutable {
        if (std::this_thread::get_id() != owner)
            throw Panic("kuv-toolkit-gtk: deferred work ran on a thread other than the one that queued it");
        std::move(callback)();
    });
    g_main_context_release(context);
    return id;
}

namespace {

struct FrameWait {
    std::shared_ptr<void> state;  // keeps the request's state alive while the tick is registered
    bool* fired;
    OnceFn<void(double)> callback;
};

gboolean run_frame(GtkWidget*, GdkFrameClock* clock, gpointer data) noexcept {
    auto* wait = static_cast<FrameWait*>(data);
    process::ffi_guard([wait, clock] {
        *wait->fired = true;
        if (!wait->callback) return;
        auto callback = std::exchange(wait->callback, OnceFn<void(double)>{});
        // The frame time is in microseconds: 2'500'000 reaches the callback as 2.5 seconds.
        std::move(callback)(static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / 1'000'000.0);
    });
    return G_SOURCE_REMOVE;
}

void drop_frame_wait(gpointer data) noexcept { delete static_cast<FrameWait*>(data); }

} // namespace

namespace {

struct LayoutWait {
    OnceFn<void()> callback;
    gulong handler = 0;
};

void run_at_layout(GdkFrameClock* clock, gpointer data) noexcept {
    auto* wait = static_cast<LayoutWait*>(data);
    auto callback = std::exchange(wait->callback, OnceFn<void()>{});
    // Disconnected before the callback runs, so a repeated layout phase does not come back here;
    // the record goes with the handler and is not read after this.
    g_signal_handler_disconnect(clock, wait->handler);
    if (callback) process::ffi_guard([&callback] { std::move(callback)(); });
}

void drop_layout_wait(gpointer data, GClosure*) noexcept { delete static_cast<LayoutWait*>(data); }

} // namespace

void at_next_layout(GtkWidget* widget, OnceFn<void()> callback) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (clock == nullptr) {
        defer_idle(std::move(callback));
        return;
    }
    auto* wait = new LayoutWait{std::move(callback)};
    wait->handler = g_signal_connect_data(clock, "layout", G_CALLBACK(&run_at_layout), wait, &drop_layout_wait,
                                          GConnectFlags{});
    // GDK repeats the layout phase while it is asked for, so this pass comes
    // before the paint even when GTK's own pass of this frame is under way.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
}

NextFrame on_next_frame(GtkWidget* widget, OnceFn<void(double frame_seconds)> callback) {
    NextFrame request;
    // The deleter clears the weak reference before freeing the memory, as GObject keeps its
    // address while it is set.
    auto state = std::shared_ptr<NextFrame::State>(new NextFrame::State, [](NextFrame::State* state) {
        g_weak_ref_clear(&state->widget);
        delete state;
    });
    g_weak_ref_init(&state->widget, widget);
    auto* wait = new FrameWait{state, &state->fired, std::move(callback)};
    state->tick = gtk_widget_add_tick_callback(widget, &run_frame, wait, &drop_frame_wait);
    request.m_state = std::move(state);
    return request;
}

void NextFrame::cancel() {
    // The tick sets fired before it runs the callback, so a cancel from inside the callback or
    // later does nothing.
    if (!m_state || m_state->fired || m_state->tick == 0) return;
    // Null once the widget is gone; otherwise a strong reference, given back below.
    if (auto* widget = static_cast<GtkWidget*>(g_weak_ref_get(&m_state->widget))) {
        gtk_widget_remove_tick_callback(widget, m_state->tick);
        g_object_unref(widget);
    }
    m_state->tick = 0;
}

} // namespace kuv::gtk
