#include <kuv/automation/accessibility_snapshot.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>

namespace kuv {

std::optional<Accessibility> accessibility_snapshot_pumped(NodeId node) {
    auto record = tree::accessibility_snapshot(node);
    if (record) pump_epilogue();
    return record;
}

namespace tree {

std::optional<Accessibility> accessibility_snapshot(NodeId node) {
    NodeTree* tree = detail::try_acquire_tree();
    if (!tree) return std::nullopt;
    auto record = detail::call_held(*tree, [&](NodeTree& held) { return held.accessibility(NodeId::unpack(node.packed())); });
    if (!record || !record->label || record->label->empty()) return std::nullopt;
    return record;
}

} // namespace tree

} // namespace kuv
