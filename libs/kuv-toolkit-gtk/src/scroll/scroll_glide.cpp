/*
 * Moves a scrolled window to a point over a quarter of a second, one step per frame from a tick
 * callback. The tick's id, kept as data on the widget, marks a running glide, and a per-thread
 * store lists the gliding views. Both are cleared together, whether the glide arrives or is
 * stopped.
 */
#include "scroll_glide.hpp"

#include "../lib/per_thread.hpp"
#include "../lib/store_widgets.hpp"

#include <kuv/process/ffi_guard.hpp>
#include <kuv/toolkit-gtk/scrolling.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kuv::gtk {
namespace {

constexpr const char* glide_key = "kuv-scroll-glide";
// Frame clock times are in microseconds, so this is 0.25 seconds.
constexpr double glide_microseconds = 250'000;

struct Glide {
    ev::Point from;
    ev::Point to;
    // The first frame's time, once it came.
    std::int64_t started = -1;
};

// The views whose glide has not ended; entries go with their views.
struct GlidingViews {
    WidgetStore<bool> views;
};
WidgetStore<bool>& gliding() { return detail::per_thread<GlidingViews>().views; }

// Fast at first and slow at the end: halfway through the time, 1 - 0.5^3 = 0.875 of the way is
// done.
double eased(double progress) { return 1 - std::pow(1 - progress, 3); }

void show_at(GtkScrolledWindow* scroll, ev::Point origin) {
    // The adjustment clamps the value to its range, so a target past the end stops at the edge.
    gtk_adjustment_set_value(gtk_scrolled_window_get_hadjustment(scroll), origin.x);
    gtk_adjustment_set_value(gtk_scrolled_window_get_vadjustment(scroll), origin.y);
}

gboolean glide_step(GtkWidget* widget, GdkFrameClock* clock, gpointer data) noexcept {
    return process::ffi_guard<gboolean>(G_SOURCE_REMOVE, [&]() -> gboolean {
        auto* glide = static_cast<Glide*>(data);
        const std::int64_t now = gdk_frame_clock_get_frame_time(clock);
        // Time counts from the first frame, so a late first frame does not skip part of the way.
        if (glide->started < 0) glide->started = now;
        const double progress = std::min(1.0, static_cast<double>(now - glide->started) / glide_microseconds);
        const double share = eased(progress);
        show_at(GTK_SCROLLED_WINDOW(widget), {glide->from.x + (glide->to.x - glide->from.x) * share,
                                              glide->from.y + (glide->to.y - glide->from.y) * share});
        if (progress < 1) return G_SOURCE_CONTINUE;
        // The id is cleared before the tick ends, so a later stop_glide does not remove a callback
        // that is gone.
        g_object_set_data(G_OBJECT(widget), glide_key, nullptr);
        gliding().take(widget);
        return G_SOURCE_REMOVE;
    });
}

// GTK calls this when the tick callback goes, by finishing or by removal, so the Glide is freed in
// one place.
void forget_glide(gpointer data) noexcept { delete static_cast<Glide*>(data); }

} // namespace

void stop_glide(GtkScrolledWindow* scroll) {
    const auto tick = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(scroll), glide_key));
    // No data reads as 0, which means no glide is running.
    if (tick == 0) return;
    g_object_set_data(G_OBJECT(scroll), glide_key, nullptr);
    gliding().take(GTK_WIDGET(scroll));
    gtk_widget_remove_tick_callback(GTK_WIDGET(scroll), tick);
}

bool any_glide_on_screen() {
    return std::ranges::any_of(widgets_in(gliding()), [](GtkWidget* view) { return gtk_widget_get_mapped(view); });
}

void glide_viewport(GtkScrolledWindow* scroll, ev::Point origin) {
    // The old glide must end first, or two ticks would move the same view. The new one starts from
    // wherever the view stands now.
    stop_glide(scroll);
    // An unmapped view has nobody watching and may get no frames, so it jumps to the target at
    // once.
    if (!gtk_widget_get_mapped(GTK_WIDGET(scroll))) {
        show_at(scroll, origin);
        return;
    }
    const ev::Point from{gtk_adjustment_get_value(gtk_scrolled_window_get_hadjustment(scroll)),
                         gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(scroll))};
    const guint tick = gtk_widget_add_tick_callback(GTK_WIDGET(scroll), glide_step, new Glide{from, origin},
                                                    forget_glide);
    g_object_set_data(G_OBJECT(scroll), glide_key, GUINT_TO_POINTER(tick));
    gliding().insert(GTK_WIDGET(scroll), true);
    // The user's press, wheel or touch ends the glide instead of fighting it.
    attach_animation_interrupt(GTK_WIDGET(scroll), [](GtkWidget* view) { stop_glide(GTK_SCROLLED_WINDOW(view)); });
}

} // namespace kuv::gtk
