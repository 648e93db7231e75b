/*
 * Reads a node's accessibility record without waiting for the tree, and answers only when that
 * record has a non-empty label.
 */
#include <kuv/automation/accessibility_snapshot.hpp>
#include <kuv/core/tree_access.hpp>

namespace kuv {

namespace tree {

std::optional<Accessibility> accessibility_snapshot(NodeId node) {
    // A tree that is already held, as inside a with_tree callback, gives nullopt.
    NodeTree* tree = detail::try_acquire_tree();
    if (!tree) return std::nullopt;
    auto record = detail::call_held(*tree, [&](NodeTree& held) { return held.accessibility(NodeId::unpack(node.packed())); });
    if (!record || !record->label || record->label->empty()) return std::nullopt;
    return record;
}

} // namespace tree

} // namespace kuv
