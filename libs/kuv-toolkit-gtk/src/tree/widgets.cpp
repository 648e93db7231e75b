/*
 * Turns a piece kind and its props into a GTK widget, wires the widget's signals to events for the
 * node key, and manages the children a widget can hold. create_widget chooses the builder;
 * child_host then tells which widget takes the children, and that is the host meant for
 * host_child, unhost_child and hosted_widgets. show_widget_value raises a thread-local flag that
 * the toggle and slider change handlers check, so its changes are not reported as user input.
 */
#include "widgets.hpp"

#include "../canvas/canvas_widget.hpp"
#include "../controls/controls.hpp"
#include "../images/button_content.hpp"
#include "../images/pictures.hpp"
#include "../input/event_modifiers.hpp"
#include "../lib/fixed_container.hpp"
#include "../lib/log_targets.hpp"
#include "../lib/toolkit_state.hpp"
#include "../lists/list_item_row.hpp"
#include "../lists/list_view.hpp"
#include "../lists/outline_view.hpp"
#include "../nav/arranging_kinds.hpp"
#include "../scroll/scroll_view.hpp"
#include "../text/label_text.hpp"
#include "../theme/surface_css.hpp"

#include <kuv/base/log.hpp>
#include <kuv/spec/input_props.hpp>
#include <kuv/spec/list_props.hpp>
#include <kuv/spec/piece_kind.hpp>
#include <kuv/toolkit-gtk/cell.hpp>
#include <kuv/toolkit-gtk/event_delivery.hpp>
#include <kuv/toolkit-gtk/keyboard.hpp>
#include <kuv/toolkit-gtk/signal.hpp>

#include <string>

namespace kuv::gtk {
namespace {

// Set while the renderer itself changes a control, so the change does not
// come back as a user event.
thread_local bool t_programmatic = false;

// Marks a slider whose piece gave bounds that make no range.
constexpr const char* unusable_range_key = "kuv-unusable-range";

// Needed for signals GTK also emits when code sets a value, such as notify::active and
// value-changed. Clicks and slider commits call deliver_event directly, as setting a value does
// not raise them.
void deliver_unless_programmatic(std::uint64_t node_key, Event event) {
    if (!t_programmatic) deliver_event(node_key, std::move(event));
}

GtkWidget* new_button(std::uint64_t node_key) {
    GtkWidget* button = gtk_button_new();
    connect<void(GtkButton*)>(button, "clicked", [node_key](GtkButton* clicked) {
        input::note_modifiers_of_current_event(GTK_WIDGET(clicked));
        deliver_event(node_key, ev::Clicked{});
    });
    return button;
}

// GTK's switch turns on a click without taking the keyboard, which stays
// where it was (a row the click's change may move): like a button or a
// check box, the switch the user clicked takes it.
void take_keyboard_on_click(GtkWidget* control) {
    GtkGesture* click = gtk_gesture_click_new();
    // In the capture phase the press arrives here before the switch's own gestures, which could
    // claim it.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
    connect<void(GtkGestureClick*, int, double, double)>(click, "pressed", [](GtkGestureClick* gesture, int, double, double) {
        GtkWidget* clicked = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
        if (gtk_widget_get_focus_on_click(clicked) && !gtk_widget_has_focus(clicked)) gtk_widget_grab_focus(clicked);
    });
    gtk_widget_add_controller(control, GTK_EVENT_CONTROLLER(click));
}

GtkWidget* new_toggle(std::uint64_t node_key, const AnyValue& props) {
    GtkWidget* toggle = gtk_switch_new();
    take_keyboard_on_click(toggle);
    const auto* shown = props.get<ToggleProps>();
    const ToggleProps mounted = shown ? *shown : ToggleProps{};
    // Set before notify::active is connected below, so the mounted value is not delivered as a
    // switch change.
    gtk_switch_set_active(GTK_SWITCH(toggle), mounted.value);
    gtk_widget_set_sensitive(toggle, mounted.enabled);
    connect<void(GObject*, GParamSpec*)>(toggle, "notify::active", [node_key](GObject* object, GParamSpec*) {
        deliver_unless_programmatic(node_key, ev::SwitchChanged{gtk_switch_get_active(GTK_SWITCH(object)) != FALSE});
    });
    return toggle;
}

// The value a user settles on: the scale's value when the pointer lets go
// of it or a key is released on it, so that a drag is one committed change.
// The release is read from the raw events: a click gesture beside the
// scale's own drag gesture is cancelled when the scale claims the press.
void commit_slider_on_release(GtkWidget* slider, std::uint64_t node_key) {
    GtkEventController* pointer = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(pointer, GTK_PHASE_CAPTURE);
    connect<gboolean(GtkEventControllerLegacy*, GdkEvent*)>(
        pointer, "event", FALSE, [node_key](GtkEventControllerLegacy* controller, GdkEvent* event) -> gboolean {
            const GdkEventType type = gdk_event_get_event_type(event);
            // The legacy controller passes on every kind of event, motion included, so all but the
            // end of a press or touch is dropped.
            if (type != GDK_BUTTON_RELEASE && type != GDK_TOUCH_END) return FALSE;
            GtkWidget* scale = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            deliver_event(node_key, ev::ValueCommitted{gtk_range_get_value(GTK_RANGE(scale))});
            // FALSE lets the release travel on to the scale, whose drag must still end.
            return FALSE;
        });
    gtk_widget_add_controller(slider, pointer);
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    // Holding an arrow key may change the value many times, but its one release commits once. The
    // key itself is not checked, so releasing Tab here also commits the current value, changed or
    // not.
    connect<void(GtkEventControllerKey*, guint, guint, GdkModifierType)>(
        keys, "key-released", [node_key](GtkEventControllerKey* controller, guint, guint, GdkModifierType) {
            GtkWidget* scale = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
            deliver_event(node_key, ev::ValueCommitted{gtk_range_get_value(GTK_RANGE(scale))});
        });
    gtk_widget_add_controller(slider, keys);
}

// A scale over the piece's range, without a drawn value: the piece shows
// the value where it wants it.
GtkWidget* new_slider(std::uint64_t node_key, const AnyValue& props) {
    const auto* shown = props.get<SliderProps>();
    const SliderProps mounted = shown ? *shown : SliderProps{};
    const SliderShape shape = slider_shape(mounted);
    if (!shape.usable)
        log::warn(detail::kTreeLog, "a slider's range [{}, {}] is not a range; it shows 0 to 1 and cannot be moved",
                  mounted.min, mounted.max);
    // A page step is ten increments: with an increment of 0.05 it moves the value by 0.5. The page
    // size of 0 lets the value reach max itself, since GTK limits it to the upper bound minus the
    // page size. The scale takes over the floating adjustment.
    GtkAdjustment* range =
        gtk_adjustment_new(shape.value, shape.min, shape.max, shape.increment, shape.increment * 10, 0);
    GtkWidget* slider = gtk_scale_new(GTK_ORIENTATION_HORIZONTAL, range);
    gtk_scale_set_draw_value(GTK_SCALE(slider), FALSE);
    gtk_widget_set_sensitive(slider, shape.enabled);
    // The mark is what tells shown_slider about the bad bounds later; the adjustment holds the
    // range shown, not the one the piece gave.
    if (!shape.usable) g_object_set_data(G_OBJECT(slider), unusable_range_key, GINT_TO_POINTER(1));
    // Connected after the adjustment has its starting value, so mounting delivers nothing; a drag
    // then delivers ValueChanged as the value moves and one ValueCommitted at its end.
    connect<void(GtkRange*)>(slider, "value-changed", [node_key](GtkRange* range) {
        deliver_unless_programmatic(node_key, ev::ValueChanged{gtk_range_get_value(range)});
    });
    commit_slider_on_release(slider, node_key);
    return slider;
}

} // namespace

GtkWidget* create_widget(const RendererRegistry& renderers, std::string_view kind, const AnyValue& props,
                         std::uint64_t node_key) {
    const PieceKind code = piece_kind_of(kind);
    // Only these two codes ask the registry, so an entry registered under another built-in kind is
    // not used here. A list cell without an entry goes on to the plain cell in the switch below.
    if (code == PieceKind::Other || code == PieceKind::ListCell) {
        if (const RendererEntry* entry = renderers.find(kind)) return entry->create(props, node_key);
    }
    if (GtkWidget* arranging = nav::create_arranging_widget(code, props, node_key)) return arranging;
    switch (code) {
    case PieceKind::Container: {
        GtkWidget* container = fixed::new_fixed();
        const auto* style = props.get<ContainerProps>();
        detail::toolkit_state().container_clips.insert(container, style && style->clip);
        if (style && *style != ContainerProps{}) theme::apply_surface_css(container, *style);
        return container;
    }
    case PieceKind::Label: {
        GtkWidget* label = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        if (const auto* shown = props.get<LabelProps>()) text::show_label_props(label, *shown, node_key);
        return label;
    }
    case PieceKind::Button: {
        GtkWidget* button = new_button(node_key);
        if (const auto* shown = props.get<ButtonProps>()) images::show_button_props(button, *shown);
        return button;
    }
    case PieceKind::Toggle: return new_toggle(node_key, props);
    case PieceKind::Slider: return new_slider(node_key, props);
    case PieceKind::TextField: return build_text_field(node_key, props);
    case PieceKind::TextArea: return build_text_area(node_key, props);
    case PieceKind::Picker: return build_picker(props, node_key);
    case PieceKind::Divider: return build_divider(props);
    case PieceKind::Scroll: return build_scroll(props, node_key);
    case PieceKind::Image: {
        const auto* image = props.get<ImageProps>();
        return images::new_picture(image ? *image : ImageProps{});
    }
    case PieceKind::Progress: return build_progress(props);
    case PieceKind::Canvas: {
        const auto* drawing = props.get<canvas::DisplayList>();
        return vector::new_canvas(drawing ? *drawing : canvas::DisplayList{}, node_key);
    }
    case PieceKind::List: {
        const auto* list = props.get<ListProps>();
        return lists::new_list_view(list ? *list : ListProps{}, node_key);
    }
    case PieceKind::Tree: return lists::new_outline_view(node_key);
    case PieceKind::ListCell: return cell::new_cell();
    case PieceKind::ListItem: {
        const auto* item = props.get<ListItemProps>();
        return lists::new_list_item_row(item ? *item : ListItemProps{});
    }
    default: return placeholder_label(kind);
    }
}

// The result can differ from the widget passed in: a scroll view's children go into its inner
// content widget. Widgets that match no test, such as a label or a slider, give null.
GtkWidget* child_host(GtkWidget* widget) {
    if (nav::is_arrangement(widget)) return widget;
    if (GtkWidget* content = scroll_content_host(widget)) return content;
    if (GTK_IS_FIXED(widget) || GTK_IS_BUTTON(widget) || cell::is_cell(widget)) return widget;
    return nullptr;
}

// Also moves a child the host already holds: with A, B, C in a fixed, hosting C after A skips both
// parenting steps and only reorders to A, C, B.
void host_child(GtkWidget* host, GtkWidget* child, GtkWidget* previous) {
    if (nav::arrange_child(host, child, previous)) return;
    if (GTK_IS_BUTTON(host)) {
        // A button has one child slot, so previous is ignored and a new child replaces the old
        // one.
        gtk_button_set_child(GTK_BUTTON(host), child);
        return;
    }
    // A cell takes its child by plain parenting. This must run before the next test, which would
    // otherwise treat the cell as a GtkFixed.
    if (cell::is_cell(host) && gtk_widget_get_parent(child) != host) gtk_widget_set_parent(child, host);
    if (gtk_widget_get_parent(child) != host) gtk_fixed_put(GTK_FIXED(host), child, 0, 0);
    // Both parenting calls add at the end, so the child is moved to its place here; a null
    // previous makes it first. hosted_widgets reads back this sibling order.
    gtk_widget_insert_after(child, host, previous);
    if (GTK_IS_FIXED(host)) theme::show_overflow_of_ancestors(child);
}

void unhost_child(GtkWidget* host, GtkWidget* child) {
    if (nav::release_child(host, child)) return;
    // Without this check, releasing a child that a button has already replaced would clear the new
    // child instead.
    if (gtk_widget_get_parent(child) != host) return;
    if (GTK_IS_BUTTON(host)) gtk_button_set_child(GTK_BUTTON(host), nullptr);
    else if (GTK_IS_FIXED(host)) gtk_fixed_remove(GTK_FIXED(host), child);
    else if (cell::is_cell(host)) cell::remove_child(host, child);
}

std::vector<GtkWidget*> hosted_widgets(GtkWidget* host) {
    if (auto arranged = nav::arranged_children(host)) return std::move(*arranged);
    // The pointers are collected before the caller acts on them, so it may host or unhost while
    // going through the result. They hold no references.
    std::vector<GtkWidget*> present;
    for (GtkWidget* child = gtk_widget_get_first_child(host); child; child = gtk_widget_get_next_sibling(child))
        present.push_back(child);
    return present;
}

std::optional<SliderShape> shown_slider(GtkWidget* widget) {
    if (!GTK_IS_RANGE(widget)) return std::nullopt;
    GtkAdjustment* range = gtk_range_get_adjustment(GTK_RANGE(widget));
    SliderShape shape;
    shape.min = gtk_adjustment_get_lower(range);
    shape.max = gtk_adjustment_get_upper(range);
    shape.value = gtk_adjustment_get_value(range);
    shape.increment = gtk_adjustment_get_step_increment(range);
    shape.usable = g_object_get_data(G_OBJECT(widget), unusable_range_key) == nullptr;
    // This is the slider's own flag; a disabled ancestor does not show in it.
    shape.enabled = gtk_widget_get_sensitive(widget);
    return shape;
}

// The setters emit their change signals before they return, so the flag needs to be up only around
// the call. Any value but 0 turns a switch on, 0.5 included. GTK keeps a range or fraction within
// bounds: 1.5 on a 0 to 1 slider shows 1.
void show_widget_value(GtkWidget* widget, double value) {
    t_programmatic = true;
    if (GTK_IS_RANGE(widget)) gtk_range_set_value(GTK_RANGE(widget), value);
    else if (GTK_IS_SWITCH(widget)) gtk_switch_set_active(GTK_SWITCH(widget), value != 0);
    else if (GTK_IS_PROGRESS_BAR(widget)) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget), value);
    t_programmatic = false;
}

} // namespace kuv::gtk
