#include <kuv/core/core_state.hpp>
#include <kuv/gesture/gesture.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <algorithm>

namespace kuv::testing {

namespace {
constexpr std::size_t chain_limit = 16;
} // namespace

void HeadlessTree::set_focused(NodeId node_id, bool focused) {
    note("set_focused");
    if (Node* found = live(node_id)) found->focused = focused;
}

void HeadlessTree::set_focusable(NodeId, bool) { note("set_focusable"); }

void HeadlessTree::set_focus_state(NodeId node_id, bool focused) {
    note("set_focus_state");
    if (Node* found = live(node_id)) found->focused = focused;
    note_focus_state(node_id, focused);
}

void HeadlessTree::set_selected_index(NodeId node_id, std::optional<std::uint64_t> index) {
    note("set_selected_index");
    if (Node* found = live(node_id)) found->selected = index;
}

void HeadlessTree::set_input_value(NodeId node_id, std::string text, double value) {
    note("set_input_value");
    if (Node* found = live(node_id)) {
        found->text = std::move(text);
        found->value = value;
    }
}

void HeadlessTree::enable_gesture(NodeId node_id, GestureKind gesture) {
    note("enable_gesture");
    if (Node* found = live(node_id)) {
        found->gestures.push_back(gesture);
        gesture::enable(node_id, gesture, false);
    }
}

std::optional<NodeId> HeadlessTree::gesture_target(NodeId node_id, GestureKind gesture) {
    note("gesture_target");
    std::optional<NodeId> at = node_id;
    for (std::size_t step = 0; at && step <= chain_limit; ++step) {
        Node* found = live(*at);
        if (!found) return std::nullopt;
        if (std::ranges::find(found->gestures, gesture) != found->gestures.end()) return at;
        auto link = m_id_links.find(*at);
        at = link == m_id_links.end() ? std::nullopt : std::optional(link->second);
    }
    return std::nullopt;
}

std::optional<NodeId> HeadlessTree::gesture_ancestor(NodeId node_id, GestureKind gesture) {
    note("gesture_ancestor");
    Node* found = live(node_id);
    for (auto at = found ? found->parent : std::nullopt; at;) {
        Node* ancestor = live(*at);
        if (!ancestor) return std::nullopt;
        if (std::ranges::find(ancestor->gestures, gesture) != ancestor->gestures.end()) return at;
        at = ancestor->parent;
    }
    return std::nullopt;
}

void HeadlessTree::set_node_option(NodeId node_id, std::uint8_t option) {
    note("set_node_option");
    gesture::set_pan_axis(node_id, static_cast<PanAxis>(option));
}

void HeadlessTree::hit_slop(NodeId, Insets) { note("hit_slop"); }

Insets HeadlessTree::hit_slop_of(NodeId) { note("hit_slop_of"); return {}; }

void HeadlessTree::set_enabled(NodeId node_id, bool enabled) {
    note("set_enabled");
    if (Node* found = live(node_id)) found->disabled = !enabled;
}

PointerDevice HeadlessTree::primary_input_kind() {
    note("primary_input_kind");
    return m_record->primary_input_kind;
}

bool HeadlessTree::is_disabled(NodeId node_id) {
    note("is_disabled");
    for (Node* at = live(node_id); at; at = at->parent ? live(*at->parent) : nullptr) {
        if (at->disabled) return true;
    }
    return false;
}

void HeadlessTree::set_drag_source(NodeId, std::shared_ptr<const PayloadProvider>) { note("set_drag_source"); }

void HeadlessTree::set_drop_target(NodeId, AnyValue) { note("set_drop_target"); }

std::optional<AnyValue> HeadlessTree::drop_target_of(NodeId) { note("drop_target_of"); return std::nullopt; }

} // namespace kuv::testing
