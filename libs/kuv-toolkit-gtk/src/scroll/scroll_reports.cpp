// The offset report once per frame, the pull past the top edge, and the
// content holder of a scroll view.
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/scrolling.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <memory>

namespace kuv::gtk {
namespace {

// One record per scroll view, shared by the signal handlers of both adjustments and by the frame
// callback that is waiting. The view is held weakly, so a handler does not keep it alive.
struct ScrollOffsetReporter {
    WeakRef<GtkWidget> window;
    std::uint64_t node = 0;
    bool scheduled = false;
};

void report_at_next_frame(const std::shared_ptr<ScrollOffsetReporter>& reporter) {
    const auto window = reporter->window.get();
    // The flag is set in the same step that tests it, so moves on both axes within one frame end
    // in a single report.
    if (!window || std::exchange(reporter->scheduled, true)) return;
    on_next_frame(window.get(), [reporter](double) {
        // Cleared before the delivery, so that a move made while the event is handled can book the
        // next frame.
        reporter->scheduled = false;
        const auto alive = reporter->window.get();
        if (!alive) return;
        auto* scroll = GTK_SCROLLED_WINDOW(alive.get());
        // The offsets are read now and not when the signal came, so the report carries the last
        // position of several moves.
        deliver_event(reporter->node,
                      ev::ScrollOffsetChanged{{gtk_adjustment_get_value(gtk_scrolled_window_get_hadjustment(scroll)),
                                               gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(scroll))}});
    });
}

} // namespace

void attach_scroll_offset(GtkWidget* scrolled_window, std::uint64_t node_key) {
    if (!GTK_IS_SCROLLED_WINDOW(scrolled_window)) return;
    auto reporter = std::make_shared<ScrollOffsetReporter>(ScrollOffsetReporter{WeakRef<GtkWidget>(scrolled_window), node_key});
    auto* scroll = GTK_SCROLLED_WINDOW(scrolled_window);
    for (GtkAdjustment* adjustment : {gtk_scrolled_window_get_hadjustment(scroll), gtk_scrolled_window_get_vadjustment(scroll)})
        connect<void(GtkAdjustment*)>(adjustment, "value-changed", [reporter](GtkAdjustment*) { report_at_next_frame(reporter); });
}

void attach_pull_to_refresh(GtkWidget* widget, std::uint64_t node_key) {
    if (!GTK_IS_SCROLLED_WINDOW(widget)) return;
    connect<void(GtkScrolledWindow*, GtkPositionType)>(widget, "edge-overshot", [node_key](GtkScrolledWindow*, GtkPositionType edge) {
        if (edge != GTK_POS_TOP) return;
        // Delivered from an idle callback, so the framework does not run inside GTK's signal
        // emission.
        defer_idle([node_key] { deliver_event(node_key, Event::custom("pullrefresh:begin")); });
    });
}

// Returns the content with a new reference, which the caller must release. A widget that is no
// scrolled window, or one without a child, comes back itself.
GtkWidget* scrolled_content(GtkWidget* widget) {
    GtkWidget* content = widget;
    if (GTK_IS_SCROLLED_WINDOW(widget)) {
        if (GtkWidget* child = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(widget))) {
            content = child;
            // GTK puts a viewport around a child that cannot scroll by itself; that layer is
            // skipped when it holds something.
            if (GTK_IS_VIEWPORT(child)) {
                if (GtkWidget* inner = gtk_viewport_get_child(GTK_VIEWPORT(child))) content = inner;
            }
        }
    }
    return GTK_WIDGET(g_object_ref(content));
}

} // namespace kuv::gtk
