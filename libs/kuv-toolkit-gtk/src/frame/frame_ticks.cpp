/*
 * Ties callbacks to the frames of a widget in two ways. The scheduler passes a registered callback
 * to the window's next frame, and its handle can withdraw it; add_widget_frame_callback repeats on
 * each tick until its handle is dropped or the widget goes.
 */
#include <kuv/core/tree_ops.hpp>
#include <kuv/frame/frame.hpp>
#include <kuv/process/ffi_guard.hpp>
#include <kuv/toolkit-gtk/frame_ticks.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>

#include <memory>
#include <utility>

namespace kuv::gtk {
namespace {

class GtkFrameScheduler final : public frame::FrameScheduler {
public:
    frame::TickHandle schedule(NodeId window, frame::TickCallback tick) override {
        const auto view = tree::native_view(window);
        auto* widget = view ? static_cast<GtkWidget*>(view->get()) : nullptr;
        if (!widget || !GTK_IS_WIDGET(widget)) return {};
        // The frame closure carries only the number, not the callback, so cancelling has two
        // parts: the awaited frame and the registry entry.
        const std::uint64_t id = frame::register_tick_callback(std::move(tick));
        NextFrame next = on_next_frame(widget, [id](double seconds) {
            frame::fire_tick_callback(id, FrameEvent{std::nullopt, seconds});
        });
        return frame::TickHandle([id, next]() mutable {
            next.cancel();
            frame::clear_tick_callback(id);
        });
    }
};

// One repeating tick callback; the handle's record owns the callback and
// removes the tick when dropped, a finalised widget drops the tick itself.
struct RepeatingTick {
    FrameCallback callback;
    guint id = 0;
    GWeakRef widget;
};

gboolean run_repeating_tick(GtkWidget*, GdkFrameClock* clock, gpointer data) noexcept {
    auto* tick = static_cast<std::weak_ptr<RepeatingTick>*>(data);
    return process::ffi_guard<gboolean>(G_SOURCE_REMOVE, [&]() -> gboolean {
        // The lock holds the record through the call, so a callback may drop its own handle
        // without destroying itself while it runs.
        const auto alive = tick->lock();
        if (!alive) return G_SOURCE_REMOVE;
        // Frame time is in microseconds: 2,500,000 is passed on as 2.5 seconds.
        alive->callback(static_cast<double>(gdk_frame_clock_get_frame_time(clock)) / 1e6);
        return G_SOURCE_CONTINUE;
    });
}

void drop_repeating_tick(gpointer data) noexcept { delete static_cast<std::weak_ptr<RepeatingTick>*>(data); }

} // namespace

void install_frame_scheduler() { frame::install_scheduler(std::make_shared<GtkFrameScheduler>()); }

FrameCallbackHandle add_widget_frame_callback(GtkWidget* widget, FrameCallback callback) {
    auto tick = std::shared_ptr<RepeatingTick>(new RepeatingTick{std::move(callback), 0, {}}, [](RepeatingTick* gone) {
        // The weak reference yields a strong one or null, so a widget already gone is not touched,
        // and one still there has to be released again.
        if (auto* owner = static_cast<GtkWidget*>(g_weak_ref_get(&gone->widget))) {
            gtk_widget_remove_tick_callback(owner, gone->id);
            g_object_unref(owner);
        }
        g_weak_ref_clear(&gone->widget);
        delete gone;
    });
    g_weak_ref_init(&tick->widget, widget);
    // GTK gets a weak pointer only. A strong one would keep the record alive with the tick, and
    // dropping the handle would no longer stop it.
    tick->id = gtk_widget_add_tick_callback(widget, &run_repeating_tick, new std::weak_ptr<RepeatingTick>(tick),
                                            &drop_repeating_tick);
    return tick;
}

} // namespace kuv::gtk
