// A node's widget built anew as another class (a text field turning secure
// or back). What the node records goes onto the new widget: its place among
// its host's widgets, its accessibility, its focus order, gestures, drop
// target and input area, its direction and its tooltip; the keyboard stays
// with it. Its frame is laid out again.
#include "accessible_role.hpp"
#include "widgets.hpp"

#include "../dnd/drag_and_drop.hpp"
#include "../gestures/gesture_input.hpp"
#include "../input/focus_handling.hpp"
#include "../input/pointer_targets.hpp"
#include "../lib/tooltip.hpp"

#include <kuv/toolkit-gtk/input.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/renderer_services.hpp>

namespace kuv::gtk {
namespace {

bool holds_keyboard(GtkWidget* widget) {
    GtkRoot* root = gtk_widget_get_root(widget);
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

} // namespace

void NativeTree::replace_widget(NodeId id, GtkWidget* replacement) {
    Node& node = *live(id);
    const auto previous = GObjectPtr<GtkWidget>::share(node.widget.get());
    const bool typing = holds_keyboard(previous.get());
    const char* shown_tooltip = gtk_widget_get_tooltip_text(previous.get());
    const std::string tooltip = shown_tooltip ? shown_tooltip : "";
    let_go_of_widget(node.kind, previous.get());
    give_widget(id, node, replacement);
    if (reports_focus(node.kind)) attach_focus_tracking(replacement, id.packed());
    if (!tooltip.empty()) detail::show_tooltip(replacement, tooltip.c_str());
    // The wrappers around the node show through its widget, as they did
    // through the one before.
    std::vector<NodeId> shown_through{id};
    for (const NodeId wrapper : m_nodes.wrapper_chain(id)) shown_through.push_back(wrapper);
    for (const NodeId each : shown_through) {
        const Node& record = *live(each);
        show_accessibility(replacement, record.accessibility);
        if (record.focusable) set_widget_focusable(replacement, each.packed(), true);
        for (const GestureKind gesture : record.gestures) gestures::attach_gesture_input(replacement, each.packed(), gesture);
        if (const auto* target = record.drop_target ? record.drop_target->get<DropTarget>() : nullptr)
            dnd::connect_drop_target(replacement, *target);
        (void)set_hit_slop(replacement, record.slop.top, record.slop.leading, record.slop.bottom, record.slop.trailing);
    }
    keep_disabled_under(id);
    if (m_directions_set) show_direction(id, held_cells());
    node.frame.reset();
    if (node.parent && !put_in_host(*node.parent, id)) sync_host_above(*node.parent);
    mark_needs_layout(id);
    if (typing) gtk_widget_grab_focus(replacement);
}

} // namespace kuv::gtk
