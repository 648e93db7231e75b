/*
 * Tells touch, pen and mouse apart from GDK events and reports a change of kind with no_target. A
 * controller on the window looks at events in the capture phase, before the widgets inside, and
 * lets them all pass. The last kind is kept in the toolkit state rather than per window, so moving
 * to another window with the same device reports nothing.
 */
#include "../lib/toolkit_state.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/input.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

namespace kuv::gtk {
namespace {

bool is_stylus_tool(GdkDeviceTool* tool) {
    switch (gdk_device_tool_get_tool_type(tool)) {
    case GDK_DEVICE_TOOL_TYPE_PEN:
    case GDK_DEVICE_TOOL_TYPE_ERASER:
    case GDK_DEVICE_TOOL_TYPE_BRUSH:
    case GDK_DEVICE_TOOL_TYPE_PENCIL:
    case GDK_DEVICE_TOOL_TYPE_AIRBRUSH:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<PointerDevice> pointer_source_kind(GdkEvent* event) {
    switch (gdk_event_get_event_type(event)) {
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
        return PointerDevice::Touch;
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_PROXIMITY_IN:
        // GDK can derive pointer events from a touch; counting them would switch the kind to mouse
        // in the middle of a touch.
        if (gdk_event_get_pointer_emulated(event)) return std::nullopt;
        break;
    default:
        // Other events, such as keys and touch ends, say nothing about the kind, so the last one
        // stands.
        return std::nullopt;
    }
    // The tool is asked before the device, so a stylus is a pen whatever source its device names.
    if (GdkDeviceTool* tool = gdk_event_get_device_tool(event); tool && is_stylus_tool(tool)) return PointerDevice::Pen;
    GdkDevice* device = gdk_event_get_device(event);
    if (!device) return PointerDevice::Mouse;
    switch (gdk_device_get_source(device)) {
    case GDK_SOURCE_TOUCHSCREEN:
        return PointerDevice::Touch;
    case GDK_SOURCE_PEN:
        return PointerDevice::Pen;
    default:
        return PointerDevice::Mouse;
    }
}

void track_pointer_kind(GtkWidget* window) {
    GtkEventController* controller = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        controller, "event", FALSE, [](GtkEventControllerLegacy*, GdkEvent* event) -> gboolean {
            const std::optional<PointerDevice> kind = pointer_source_kind(event);
            if (!kind) return FALSE;
            auto& last = detail::toolkit_state().last_pointer_kind;
            if (last == kind) return FALSE;
            last = kind;
            deliver_event(no_target, ev::PointerKind{*kind});
            return FALSE;
        });
    gtk_widget_add_controller(window, controller);
}

} // namespace kuv::gtk
