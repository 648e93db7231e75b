/*
 * Edits the node hierarchy of the installed tree and answers questions about its nodes and their
 * frames. Work that needs two roles, such as nodes and layout, takes both in one `with_tree` call,
 * because the tree admits one holder at a time. Answers are handed back by value, so they describe
 * the tree as it was during the call.
 */
#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>

namespace kuv::tree {

void append_child(NodeId parent, NodeId child) {
    with_tree([&](NodeTree& tree) { tree.append_child(parent, child); });
}

void detach(NodeId node) {
    with_tree([&](NodeTree& tree) { tree.detach(node); });
}

void remove(NodeId node) {
    with_tree([&](NodeTree& nodes, LayoutTree& layout) {
        // Plain `detach` leaves layout alone. This one also requests a layout but does not run it,
        // which suits several removals in a row; `remove_and_layout` runs it before returning.
        nodes.detach(node);
        layout.request_layout();
    });
}

void remove_and_layout(NodeId node) {
    with_tree([&](NodeTree& nodes, LayoutTree& layout) {
        nodes.detach(node);
        layout.request_layout();
        layout.layout_if_needed();
    });
}

void set_children(NodeId node, std::vector<NodeId> children) {
    with_tree([&](NodeTree& tree) { tree.set_children(node, std::move(children)); });
}

bool contains(NodeId node) {
    return with_tree([&](NodeTree& tree) { return tree.contains(node); });
}

std::size_t child_count(NodeId node) {
    return with_tree([&](NodeTree& tree) { return tree.child_count(node); });
}

std::optional<NodeId> first_child(NodeId node) {
    return with_tree([&](NodeTree& tree) { return tree.first_child(node); });
}

std::optional<std::string> node_kind(NodeId node) {
    return with_tree([&](NodeTree& tree) { return tree.node_kind(node); });
}

bool has_kind(NodeId node) { return node_kind(node).has_value(); }

std::optional<std::string> node_text(std::uint64_t packed_node) {
    const NodeId node = NodeId::unpack(packed_node);
    // Two layers of optional: the outer is empty when the tree cannot be taken, the inner when the
    // node has no text. Both come back as nullopt, so a caller cannot tell them apart.
    auto text = try_with_tree([&](NodeTree& tree) { return tree.node_text(node); });
    return text ? std::move(*text) : std::nullopt;
}

bool toggle_visible(NodeId node) {
    return with_tree([&](NodeTree& tree) { return tree.toggle_visible(node); });
}

bool toggle_sidebar(NodeId node) {
    return with_tree([&](NodeTree& tree) { return tree.toggle_sidebar(node); });
}

PointerDevice primary_input_kind() {
    return with_tree([](InputTree& tree) { return tree.primary_input_kind(); });
}

std::optional<Rect> frame(NodeId node) {
    return with_tree([&](LayoutTree& tree) { return tree.frame(node); });
}

double first_child_bottom(NodeId node) {
    return with_tree([&](NodeTree& nodes, LayoutTree& layout) {
        const auto child = nodes.first_child(node);
        // Zero stands for a missing child as well as for a child without a frame. Otherwise the
        // result is the lower edge: y 10 and height 24 give 34.
        if (!child) return 0.0;
        const auto child_frame = layout.frame(*child);
        return child_frame ? child_frame->y + child_frame->height : 0.0;
    });
}

std::optional<Size> main_window_size() {
    return with_tree([](WindowTree& windows, LayoutTree& layout) -> std::optional<Size> {
        // The size is that of the main window's laid-out frame, so it is nullopt for as long as
        // layout has no frame for that node.
        const auto root_frame = layout.frame(windows.main_window());
        if (!root_frame) return std::nullopt;
        return Size{root_frame->width, root_frame->height};
    });
}

std::optional<NativeHandle> native_view(NodeId node) {
    return with_tree([&](NodeTree& tree) { return tree.native_view(node); });
}

std::optional<NodeId> find_by_element_id(std::string_view element_id) {
    return with_tree([&](NodeTree& tree) { return tree.find_by_element_id(element_id); });
}

SupportLevel capability(Cap cap) {
    return with_tree([&](WindowTree& tree) { return tree.capability(cap); });
}

std::pair<NodeId, ev::Point> gesture_ancestor(std::uint64_t packed_node, GestureKind gesture) {
    const NodeId node = NodeId::unpack(packed_node);
    return with_tree([&](InputTree& input, LayoutTree& layout) -> std::pair<NodeId, ev::Point> {
        const auto ancestor = input.gesture_ancestor(node, gesture);
        // Callers should test the node, not the point: a zero point is returned here, and also for
        // a found ancestor whose offset is unknown.
        if (!ancestor) return {NodeId::none(), {}};
        return {*ancestor, layout.offset_to_ancestor(node, *ancestor).value_or(ev::Point{})};
    });
}

} // namespace kuv::tree
