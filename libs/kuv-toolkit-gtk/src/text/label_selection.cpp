/*
 * Turns input events and label signals into one event per changed selection. The handlers only
 * schedule a check; the idle callback then reads the label's selection, converts it from
 * characters to bytes and compares it with the range last reported, which is kept in the shared
 * toolkit state. A label without an entry in that state is ignored, so registration comes before
 * the signals are connected.
 */
#include "label_selection.hpp"

#include "../lib/toolkit_state.hpp"

#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace kuv::gtk::text {
namespace {

// The byte offset of a character index; past the last character, the length.
std::uint64_t byte_offset(std::string_view text, int characters) {
    const char* start = text.data();
    const long total = g_utf8_strlen(start, static_cast<gssize>(text.size()));
    // In "héllo", five characters in six bytes, index 2 gives byte 3 and index 5 gives the length,
    // 6.
    if (characters >= total) return text.size();
    return static_cast<std::uint64_t>(g_utf8_offset_to_pointer(start, characters) - start);
}

void report_selection(GtkWidget* label) {
    const auto entry = detail::toolkit_state().selectable_labels.get(label);
    if (!entry) return;
    const std::string_view text = gtk_label_get_text(GTK_LABEL(label));
    int lower = 0, upper = 0;
    std::optional<ByteRange> now;
    if (gtk_label_get_selection_bounds(GTK_LABEL(label), &lower, &upper)) {
        const ByteRange range{byte_offset(text, lower), byte_offset(text, upper)};
        // An empty range, such as a bare cursor, counts as no selection.
        if (range.first < range.second) now = range;
    }
    // Many events leave the selection as it was and end here. A new range is stored before it is
    // delivered, so a check made during delivery does not report it again.
    if (*entry->reported == now) return;
    *entry->reported = now;
    const ByteRange delivered = now.value_or(ByteRange{0, 0});
    deliver_event(entry->node_key, ev::TextSelectionChanged{delivered.first, delivered.second});
}

// After GTK has finished moving the selection.
void check_selection(GtkWidget* label) {
    if (!detail::toolkit_state().selectable_labels.contains(label)) return;
    // The label may be destroyed before the idle callback runs, so it is held weakly and tested
    // again there.
    defer_idle([weak = WeakRef<GtkWidget>(label)] {
        if (auto alive = weak.get()) report_selection(alive.get());
    });
}

constexpr std::array<GdkEventType, 8> selecting_events{
    GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_KEY_PRESS,
    GDK_KEY_RELEASE,   GDK_TOUCH_BEGIN,  GDK_TOUCH_UPDATE,   GDK_TOUCH_END,
};

} // namespace

void track_label_selection(GtkWidget* label, std::uint64_t node_key) {
    detail::toolkit_state().selectable_labels.insert(label, SelectableLabel{node_key});
    GtkEventController* events = gtk_event_controller_legacy_new();
    // The capture phase sees an event before the label's own gestures can claim it; the FALSE
    // returned below lets it travel on to them.
    gtk_event_controller_set_propagation_phase(events, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        events, "event", FALSE, [](GtkEventControllerLegacy* controller, GdkEvent* event) -> gboolean {
            GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            const GdkEventType type = gdk_event_get_event_type(event);
            for (const GdkEventType selecting : selecting_events)
                if (type == selecting && GTK_IS_LABEL(widget)) check_selection(widget);
            return FALSE;
        });
    // The label takes ownership of the controller, so there is no unref here.
    gtk_widget_add_controller(label, events);
    connect<void(GObject*, GParamSpec*)>(label, "notify::has-focus",
                                         [](GObject* object, GParamSpec*) { check_selection(GTK_WIDGET(object)); });
    // New text can shift the byte offsets or end the selection without any input event.
    connect<void(GObject*, GParamSpec*)>(label, "notify::label",
                                         [](GObject* object, GParamSpec*) { check_selection(GTK_WIDGET(object)); });
    connect<void(GtkLabel*, GtkMovementStep, int, gboolean)>(
        label, "move-cursor", [](GtkLabel* moved, GtkMovementStep, int, gboolean) { check_selection(GTK_WIDGET(moved)); });
}

} // namespace kuv::gtk::text
