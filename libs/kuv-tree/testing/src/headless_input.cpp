/*
 * Answers focus, gesture, selection, input-value and enabled-state calls without a toolkit behind
 * them. Public calls leave their name through note, then change node state or pass the work to
 * m_nodes or the gesture registry. Focus is the part with a life of its own: a node outside any
 * window has its request parked in m_focus_request, and take_waiting_focus grants it once the
 * node's chain of holders ends in a window.
 */
#include <kuv/core/core_state.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/tree/renderer_services.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>
#include <utility>

namespace kuv::testing {

// Taking focus away does two separate things: it cancels a request still waiting for this node,
// and it posts a loss only if the node really holds the focus.
void HeadlessTree::set_focused(NodeId node_id, bool focused) {
    note("set_focused");
    if (!live(node_id)) return;
    if (focused) {
        // One request waits at a time and the newest wins. Without this reset an older node could
        // take the focus later, once it reached a window.
        m_focus_request.reset();
        if (in_window(node_id)) give_focus(node_id);
        else m_focus_request = node_id;
        return;
    }
    if (m_focus_request == node_id) m_focus_request.reset();
    if (focused_node() == node_id) post_event(node_id, ev::FocusChanged{false});
}

// As a toolkit does, the change comes back as focus events from the nodes
// that report focus, the loss before the gain.
void HeadlessTree::give_focus(NodeId node_id) {
    const Node* found = live(node_id);
    const std::optional<NodeId> holder = focused_node();
    // Runs before the early return, so it happens even when the node already holds the focus.
    keyboard_to_selected_row(node_id);
    if (holder == node_id) return;
    if (holder) post_event(*holder, ev::FocusChanged{false});
    // Expects a live node. A node that neither reports by kind nor was ever made focusable gets no
    // gain event, though the old holder has already been told of its loss.
    if (reports_focus(found->kind) || found->focus_reported) post_event(node_id, ev::FocusChanged{true});
    focused_in_pane(node_id);
}

// Climbs from holder to holder until there is none, or until a holder is no longer live, and asks
// whether the last node reached is a window.
bool HeadlessTree::in_window(NodeId node_id) {
    NodeId top = node_id;
    for (const Node* found = live(node_id); found;) {
        const auto holder = holder_of(top, *found);
        if (!holder) break;
        top = *holder;
        found = live(top);
    }
    return m_nodes.is_window(top);
}

void HeadlessTree::take_waiting_focus() {
    if (!m_focus_request || !in_window(*m_focus_request)) return;
    // The request is emptied before the focus is given, so it is granted once.
    give_focus(*std::exchange(m_focus_request, std::nullopt));
}

// As on GTK, the widget that shows the node reports to the node that asked,
// and keeps reporting after it leaves the focus order.
void HeadlessTree::set_focusable(NodeId node_id, bool focusable) {
    note("set_focusable");
    Node* found = live(node_id);
    if (!found || !shown_by(node_id)) return;
    found->focusable = focusable;
    found->focus_reported = found->focus_reported || focusable;
}

void HeadlessTree::set_focus_state(NodeId node_id, bool focused) {
    note("set_focus_state");
    m_nodes.set_focus_flags(node_id, focused);
    note_focus_state(node_id, focused);
}

bool HeadlessTree::is_focused(NodeId node_id) {
    note("is_focused");
    return m_nodes.focused_of(node_id);
}

void HeadlessTree::set_selected_index(NodeId node_id, std::optional<std::uint64_t> index) {
    note("set_selected_index");
    m_nodes.set_selected_index(node_id, index);
}

void HeadlessTree::set_input_value(NodeId node_id, std::string text, double value) {
    note("set_input_value");
    if (Node* found = live(node_id)) show_input_value(*found, value);
    m_nodes.set_input_value(node_id, std::move(text), value);
}

// As the GTK tree does: a kind once per node, and the gesture registry told
// even of a node already gone.
void HeadlessTree::enable_gesture(NodeId node_id, GestureKind gesture) {
    note("enable_gesture");
    if (Node* found = live(node_id); found && std::ranges::find(found->gestures, gesture) == found->gestures.end())
        found->gestures.push_back(gesture);
    gesture::enable(node_id, gesture, false);
}

std::optional<NodeId> HeadlessTree::gesture_target(NodeId node_id, GestureKind gesture) {
    note("gesture_target");
    return m_nodes.gesture_target(node_id, gesture);
}

std::optional<NodeId> HeadlessTree::gesture_ancestor(NodeId node_id, GestureKind gesture) {
    note("gesture_ancestor");
    return m_nodes.gesture_ancestor(node_id, gesture);
}

void HeadlessTree::set_node_option(NodeId node_id, std::uint8_t option) {
    note("set_node_option");
    // The byte is cast without a range check, so it must be the value of a PanAxis enumerator.
    gesture::set_pan_axis(node_id, static_cast<PanAxis>(option));
}

void HeadlessTree::hit_slop(NodeId, Insets) { note("hit_slop"); }

Insets HeadlessTree::hit_slop_of(NodeId) { note("hit_slop_of"); return {}; }

void HeadlessTree::set_enabled(NodeId node_id, bool enabled) {
    note("set_enabled");
    if (Node* found = live(node_id)) found->disabled = !enabled;
    // The flag is stored first; each native root is then asked for its own state instead of being
    // handed `enabled`.
    for (const NodeId shown : m_nodes.native_roots(node_id)) show_enabled(shown, !m_nodes.is_disabled(shown));
}

PointerDevice HeadlessTree::primary_input_kind() {
    note("primary_input_kind");
    return m_record->primary_input_kind;
}

bool HeadlessTree::is_disabled(NodeId node_id) {
    note("is_disabled");
    return m_nodes.is_disabled(node_id);
}

void HeadlessTree::set_drag_source(NodeId, std::shared_ptr<const PayloadProvider>) { note("set_drag_source"); }

void HeadlessTree::set_drop_target(NodeId, AnyValue) { note("set_drop_target"); }

std::optional<AnyValue> HeadlessTree::drop_target_of(NodeId) { note("drop_target_of"); return std::nullopt; }

} // namespace kuv::testing
