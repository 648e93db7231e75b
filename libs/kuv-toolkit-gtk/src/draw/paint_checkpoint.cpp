#include "paint_checkpoint.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <memory>

namespace kuv::gtk::draw {
namespace {

// The one checkpoint kept: captures come one at a time, and a newer one
// makes the older one moot.
struct Checkpoint {
    GtkWidget* window = nullptr;  // compared only, never used
    std::uint64_t capture = 0;
    bool painted = false;
    GObjectPtr<GdkFrameClock> clock;  // held, so a pending wait can always be withdrawn
    gulong handler = 0;
};

std::shared_ptr<Checkpoint>& current() {
    thread_local std::shared_ptr<Checkpoint> checkpoint;
    return checkpoint;
}

void on_after_paint(GdkFrameClock* clock, gpointer data) {
    auto& checkpoint = *static_cast<std::shared_ptr<Checkpoint>*>(data);
    checkpoint->painted = true;
    g_signal_handler_disconnect(clock, checkpoint->handler);
}

void forget(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Checkpoint>*>(data); }

void stop_waiting(Checkpoint& checkpoint) {
    if (!checkpoint.painted) g_signal_handler_disconnect(checkpoint.clock.get(), checkpoint.handler);
}

} // namespace

PaintCheckpoint paint_checkpoint(GtkWidget* window, std::uint64_t capture) {
    auto& checkpoint = current();
    if (checkpoint && checkpoint->window == window && checkpoint->capture == capture)
        return checkpoint->painted ? PaintCheckpoint::Ready : PaintCheckpoint::Pending;

    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    if (!clock) return PaintCheckpoint::Pending;
    if (checkpoint) stop_waiting(*checkpoint);
    checkpoint = std::make_shared<Checkpoint>(Checkpoint{window, capture, false, GObjectPtr<GdkFrameClock>::share(clock), 0});
    checkpoint->handler = g_signal_connect_data(clock, "after-paint", G_CALLBACK(on_after_paint),
                                                new std::shared_ptr<Checkpoint>(checkpoint), forget, GConnectFlags{});
    gtk_widget_queue_draw(window);
    // A window with nothing to redraw would otherwise skip the paint.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    return PaintCheckpoint::Pending;
}

} // namespace kuv::gtk::draw
