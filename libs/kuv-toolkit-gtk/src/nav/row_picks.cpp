/*
 * Reports row picks through two controllers on the pane, one for pointer events and one for keys.
 * Both run in the capture phase and return FALSE, so the event travels on to the lists below. Each
 * finds a widget, under the pointer or with the focus, and is_row_pick walks up from it to decide.
 * The callback then goes through report_later, which waits for idle, so the list's own handling of
 * the event comes first.
 */
#include "row_picks.hpp"

#include "../input/key_kinds.hpp"

#include <kuv/toolkit-gtk/gobject_ptr.hpp>
#include <kuv/toolkit-gtk/main_loop.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <memory>
#include <utility>

namespace kuv::gtk::nav {
namespace {

bool is_control(GtkWidget* widget) {
    return GTK_IS_BUTTON(widget) || GTK_IS_SWITCH(widget) || GTK_IS_CHECK_BUTTON(widget) || GTK_IS_EDITABLE(widget) ||
           GTK_IS_TEXT_VIEW(widget) || GTK_IS_DROP_DOWN(widget);
}

// A list view's section headers and an empty list's message are rows that
// take no activation (GTK marks the others "activatable"): shown, not picked.
bool is_row(GtkWidget* widget) {
    // List box rows have a public type to test. The row widgets of list and column views have
    // none, so they are told by their parent, their CSS name and the "activatable" class together.
    if (GTK_IS_LIST_BOX_ROW(widget)) return true;
    GtkWidget* parent = gtk_widget_get_parent(widget);
    return parent != nullptr && (GTK_IS_LIST_VIEW(parent) || GTK_IS_COLUMN_VIEW(parent)) &&
           g_strcmp0(gtk_widget_get_css_name(widget), "row") == 0 && gtk_widget_has_css_class(widget, "activatable");
}

bool is_pick_key(guint keyval) { return input::is_enter_key(keyval) || input::is_space_key(keyval); }

// The widget under a pointer event, in the pane.
GtkWidget* picked_at(GtkWidget* pane, GdkEvent* event) {
    GtkNative* native = gtk_widget_get_native(pane);
    double x = 0, y = 0;
    if (native == nullptr || !gdk_event_get_position(event, &x, &y)) return nullptr;
    // Event positions count from the surface's corner, while widget coordinates start at the
    // native widget inside it. With an offset of 20, a surface x of 120 is 100 in the native
    // widget, which is then translated into the pane.
    double surface_x = 0, surface_y = 0;
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    const graphene_point_t in_native = GRAPHENE_POINT_INIT(static_cast<float>(x - surface_x),
                                                           static_cast<float>(y - surface_y));
    graphene_point_t in_pane;
    if (!gtk_widget_compute_point(GTK_WIDGET(native), pane, &in_native, &in_pane)) return nullptr;
    return gtk_widget_pick(pane, in_pane.x, in_pane.y, GTK_PICK_DEFAULT);
}

void report_later(GtkWidget* pane, const std::shared_ptr<std::function<void()>>& picked) {
    // Handling the pick may destroy the pane before the idle runs, so the pane is held weakly and
    // checked again there.
    auto target = std::make_shared<WeakRef<GtkWidget>>(pane);
    defer_idle([target, picked] {
        if (target->get()) (*picked)();
    });
}

} // namespace

bool is_row_pick(GtkWidget* widget, GtkWidget* pane) {
    // The nearest match decides: a label in a row reaches the row and counts, a button in the same
    // row is met first and does not. The pane itself is not tested, and a null widget gives false.
    for (GtkWidget* at = widget; at != nullptr && at != pane; at = gtk_widget_get_parent(at)) {
        if (is_row(at)) return true;
        if (is_control(at)) return false;
    }
    return false;
}

void watch_row_picks(GtkWidget* pane, std::function<void()> picked) {
    auto shared = std::make_shared<std::function<void()>>(std::move(picked));
    // Watches without taking part, so the row's own gestures see the click
    // as if nothing were here; the press decides, the release reports.
    GtkEventController* pointer = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(pointer, GTK_PHASE_CAPTURE);
    auto pressed_on_row = std::make_shared<bool>(false);
    connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        pointer, "event", FALSE, [pane, shared, pressed_on_row](GtkEventControllerLegacy*, GdkEvent* event) -> gboolean {
            const GdkEventType type = gdk_event_get_event_type(event);
            // Each press sets the flag afresh, so a press elsewhere or with another button clears
            // it. The release takes the flag and resets it, so one press reports at most once.
            if (type == GDK_BUTTON_PRESS) {
                *pressed_on_row = gdk_button_event_get_button(event) == GDK_BUTTON_PRIMARY &&
                                  is_row_pick(picked_at(pane, event), pane);
            } else if (type == GDK_BUTTON_RELEASE && std::exchange(*pressed_on_row, false)) {
                report_later(pane, shared);
            }
            return FALSE;
        });
    gtk_widget_add_controller(pane, pointer);

    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-pressed", FALSE, [pane, shared](GtkEventControllerKey*, guint keyval, guint, GdkModifierType) -> gboolean {
            // The focus belongs to the root, and a pane outside a window has none.
            GtkRoot* root = gtk_widget_get_root(pane);
            if (root != nullptr && is_pick_key(keyval) && is_row_pick(gtk_root_get_focus(root), pane))
                report_later(pane, shared);
            return FALSE;
        });
    gtk_widget_add_controller(pane, keys);
}

} // namespace kuv::gtk::nav
