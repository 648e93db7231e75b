// Focus, entered values, gestures, input areas and the enabled state.
#include "widgets.hpp"

#include "lib/log_targets.hpp"

#include "controls/controls.hpp"
#include "dnd/drag_and_drop.hpp"
#include "gestures/gesture_input.hpp"
#include "input/focus_handling.hpp"
#include "input/kept_keyboard.hpp"
#include "input/pointer_targets.hpp"
#include "lists/list_view.hpp"
#include "lists/outline_view.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/core_state.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace kuv::gtk {
// A widget in no window yet takes the focus once it is mapped: GTK would
// drop the request. A widget that does not take the focus itself (a text
// area's frame around its text) hands it to its first part that does.
void NativeTree::set_focused(NodeId node_id, bool focused) {
    const auto host = native_host(node_id);
    if (!host) return;
    GtkWidget* widget = live(*host)->widget.get();
    if (focused) {
        focus_when_in_window(widget, [](GtkWidget* shown) {
            if (lists::focus_list(shown) || lists::focus_outline(shown) || gtk_widget_grab_focus(shown)) return;
            gtk_widget_child_focus(shown, GTK_DIR_TAB_FORWARD);
        });
        return;
    }
    drop_focus_request(widget);
    // The focus may sit inside the widget (an entry's text): it leaves for the window itself.
    GtkRoot* root = gtk_widget_get_root(widget);
    GtkWidget* holder = root ? gtk_root_get_focus(root) : nullptr;
    if (holder && (holder == widget || gtk_widget_is_ancestor(holder, widget))) gtk_root_set_focus(root, nullptr);
}

// The widget reports to the node that asked, which need not be its own.
void NativeTree::set_focusable(NodeId node_id, bool focusable) {
    Node* found = live(node_id);
    if (!found) return;
    found->focusable = focusable;
    const auto host = native_host(node_id);
    if (!host)
        log::warn(detail::kTreeLog,
                  "set_focusable found no native view under the target node — the piece will not join the focus order");
    else set_widget_focusable(live(*host)->widget.get(), node_id.packed(), focusable);
}

// A report may name a node already gone (its widget lost the focus as it
// went): the framework's focused node must not keep naming it.
void NativeTree::set_focus_state(NodeId node_id, bool focused) {
    m_nodes.set_focus_flags(node_id, focused);
    note_focus_state(node_id, focused);
}

bool NativeTree::is_focused(NodeId node_id) { return m_nodes.focused_of(node_id); }

// What the node records of a selection its widget already shows: the
// program shows its own choices through the kind's update.
void NativeTree::set_selected_index(NodeId node_id, std::optional<std::uint64_t> index) {
    m_nodes.set_selected_index(node_id, index);
}

// What the user entered, as the node records it; the widget already shows
// it. A changed text changes what the node measures.
void NativeTree::set_input_value(NodeId node_id, std::string text, double value) {
    const bool text_changed = m_nodes.set_input_value(node_id, std::move(text), value);
    if (text_changed && live(node_id)->widget) mark_needs_layout(node_id);
}

// A gesture that cannot reach a widget would never fire, and one on a
// button competes with the button's own handling: both are told at once.
// A node already gone reaches no widget either, and is told as such.
void NativeTree::enable_gesture(NodeId node_id, GestureKind gesture) {
    if (Node* found = live(node_id); found && std::ranges::find(found->gestures, gesture) == found->gestures.end())
        found->gestures.push_back(gesture);
    gesture::enable(node_id, gesture, false);
    const auto host = native_host(node_id);
    if (!host) {
        log::warn(detail::kTreeLog,
                  "enable_gesture({}) found no native view under the target node — the gesture will not fire natively "
                  "(attach it to a piece with a native handle)",
                  gesture_kind_name(gesture));
        return;
    }
    const Node* shown = live(*host);
    if (gesture == GestureKind::Tap && shown->kind == "kuv.button")
        log::warn(detail::kTreeLog,
                  "tap gesture attached to native button {} (id: {}): use .action(...) instead of .on_tap(...) or "
                  ".on_tap_at(...). A separate gesture recognizer can delay pressed feedback and bypass native keyboard, "
                  "accessibility, and disabled behavior",
                  host->debug(), shown->element_id ? fmt::format("\"{}\"", *shown->element_id) : std::string("none"));
    gestures::attach_gesture_input(shown->widget.get(), node_id.packed(), gesture);
}

std::optional<NodeId> NativeTree::gesture_target(NodeId node_id, GestureKind gesture) {
    return m_nodes.gesture_target(node_id, gesture);
}

std::optional<NodeId> NativeTree::gesture_ancestor(NodeId node_id, GestureKind gesture) {
    return m_nodes.gesture_ancestor(node_id, gesture);
}

void NativeTree::set_node_option(NodeId node_id, std::uint8_t option) {
    if (live(node_id)) gesture::set_pan_axis(node_id, static_cast<PanAxis>(option));
}

// Only the renderer's own surfaces widen their hit area; other widgets keep
// their box and the slop stays a record of the node.
void NativeTree::hit_slop(NodeId node_id, Insets insets) {
    if (Node* found = live(node_id)) found->slop = insets;
    const auto host = native_host(node_id);
    if (!host) {
        log::warn(detail::kTreeLog,
                  "hit_slop found no native view under the target node — the piece keeps its own bounds as its input area");
        return;
    }
    (void)set_hit_slop(live(*host)->widget.get(), insets.top, insets.leading, insets.bottom, insets.trailing);
}

Insets NativeTree::hit_slop_of(NodeId node_id) {
    const Node* found = live(node_id);
    return found ? found->slop : Insets{};
}

void NativeTree::set_enabled(NodeId node_id, bool enabled) {
    Node* found = live(node_id);
    if (!found) return;
    found->disabled = !enabled;
    // A disabled ancestor without a widget of its own wins over a widget's
    // own wish to be enabled, as the pump drops that widget's input.
    for (const NodeId shown : m_nodes.native_roots(node_id)) {
        GtkWidget* widget = live(shown)->widget.get();
        // A slider over no range stays out of the user's reach.
        const auto slider = shown_slider(widget);
        set_sensitive_keeping_keyboard(widget, !m_nodes.is_disabled(shown) && (!slider || slider->usable));
    }
}

bool NativeTree::is_disabled(NodeId node_id) { return m_nodes.is_disabled(node_id); }

void NativeTree::set_drag_source(NodeId node_id, std::shared_ptr<const PayloadProvider> provider) {
    if (const auto host = native_host(node_id); host && provider)
        dnd::attach_drag_source(live(*host)->widget.get(), dnd::payload_source(std::move(provider)));
}

void NativeTree::set_drop_target(NodeId node_id, AnyValue drop_target) {
    Node* found = live(node_id);
    if (!found) return;
    if (const auto host = native_host(node_id); host && drop_target.get<DropTarget>())
        dnd::connect_drop_target(live(*host)->widget.get(), *drop_target.get<DropTarget>());
    found->drop_target = std::move(drop_target);
}

std::optional<AnyValue> NativeTree::drop_target_of(NodeId node_id) {
    const Node* found = live(node_id);
    return found ? found->drop_target : std::nullopt;
}

// A desktop is driven by mouse and keyboard first; a touch or a pen shows
// itself through the pointer-kind events of the window.
PointerDevice NativeTree::primary_input_kind() { return PointerDevice::Mouse; }

} // namespace kuv::gtk
