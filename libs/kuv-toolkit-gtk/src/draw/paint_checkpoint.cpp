#include "paint_checkpoint.hpp"

#include <kuv/spec/widget_store.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <memory>
#include <unordered_map>

namespace kuv::gtk::draw {
namespace {

// One checkpoint per window: a newer capture of the same window makes the
// older one moot, while captures of two windows wait side by side.
struct Checkpoint {
    std::uint64_t capture = 0;
    bool painted = false;
    GObjectPtr<GdkFrameClock> clock;  // held, so a pending wait can always be withdrawn
    gulong handler = 0;
};

void stop_waiting(Checkpoint& checkpoint) {
    if (!checkpoint.painted) g_signal_handler_disconnect(checkpoint.clock.get(), checkpoint.handler);
}

struct PaintCaptureSlot {
    WeakRef<GtkWidget> window;
    std::shared_ptr<Checkpoint> checkpoint;
};

// Keyed by the window's address, which a later window may take once the
// first is gone: the weak reference tells.
thread_local std::unordered_map<WidgetKey, PaintCaptureSlot> paint_capture_slots;

// The windows gone withdraw their waits, which also frees the checkpoints
// their frame clocks' handlers hold.
void drop_slots_of_windows_gone() {
    std::erase_if(paint_capture_slots, [](const auto& entry) {
        if (entry.second.window.get()) return false;
        stop_waiting(*entry.second.checkpoint);
        return true;
    });
}

void on_after_paint(GdkFrameClock* clock, gpointer data) {
    auto& checkpoint = *static_cast<std::shared_ptr<Checkpoint>*>(data);
    checkpoint->painted = true;
    g_signal_handler_disconnect(clock, checkpoint->handler);
}

void forget(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Checkpoint>*>(data); }

} // namespace

PaintCheckpoint paint_checkpoint(GtkWidget* window, std::uint64_t capture) {
    drop_slots_of_windows_gone();
    const auto found = paint_capture_slots.find(widget_key(window));
    const std::shared_ptr<Checkpoint> earlier = found != paint_capture_slots.end() ? found->second.checkpoint : nullptr;
    if (earlier && earlier->capture == capture)
        return earlier->painted ? PaintCheckpoint::Ready : PaintCheckpoint::Pending;

    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    if (!clock) return PaintCheckpoint::Pending;
    if (earlier) stop_waiting(*earlier);
    auto checkpoint = std::make_shared<Checkpoint>(Checkpoint{capture, false, GObjectPtr<GdkFrameClock>::share(clock), 0});
    checkpoint->handler = g_signal_connect_data(clock, "after-paint", G_CALLBACK(on_after_paint),
                                                new std::shared_ptr<Checkpoint>(checkpoint), forget, GConnectFlags{});
    paint_capture_slots.insert_or_assign(widget_key(window), PaintCaptureSlot{WeakRef<GtkWidget>(window), checkpoint});
    gtk_widget_queue_draw(window);
    // A window with nothing to redraw would otherwise skip the paint.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    return PaintCheckpoint::Pending;
}

// The window's frame clock counts each frame it runs through to its
// after-paint, from the window's first.
std::optional<std::uint32_t> painted_frames(GtkWidget* widget) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
    if (!clock) return std::nullopt;
    return static_cast<std::uint32_t>(gdk_frame_clock_get_frame_counter(clock));
}

} // namespace kuv::gtk::draw
