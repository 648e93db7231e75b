/*
 * Resolves layout direction by climbing from a node to the nearest one with a direction of its
 * own, and lists subtrees by going down. Both walks use the `HeldCell` span to pass between a
 * holder and its cells.
 */
#include <kuv/tree/node_directions.hpp>

#include <algorithm>

namespace kuv {

bool set_own_direction(NodeSlots& nodes, NodeId node, LayoutDirection direction) {
    NodeRecord* record = nodes.find_as<NodeRecord>(node);
    if (!record) return false;
    // `Inherit` is stored as no direction, so `inherited_direction` climbs past the node. Setting
    // it on a node without one therefore changes nothing and returns false.
    const std::optional<LayoutDirection> own =
        direction == LayoutDirection::Inherit ? std::nullopt : std::optional(direction);
    if (record->direction == own) return false;
    record->direction = own;
    return true;
}

std::optional<LayoutDirection> inherited_direction(const NodeSlots& nodes, NodeId node, std::span<const HeldCell> cells) {
    for (std::optional<NodeId> at = node; at;) {
        const NodeRecord* record = nodes.find(*at);
        if (!record) return std::nullopt;
        if (record->direction) return record->direction;
        if (record->parent) {
            at = record->parent;
        } else {
            const auto held = std::ranges::find(cells, *at, &HeldCell::cell);
            at = held != cells.end() ? std::optional(held->holder) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool is_rtl_at(const NodeSlots& nodes, NodeId node, std::span<const HeldCell> cells, bool default_rtl) {
    const auto direction = inherited_direction(nodes, node, cells);
    return direction ? *direction == LayoutDirection::RightToLeft : default_rtl;
}

std::vector<NodeId> subtree_of(const NodeSlots& nodes, NodeId node, std::span<const HeldCell> cells) {
    std::vector<NodeId> found;
    std::vector<NodeId> pending{node};
    while (!pending.empty()) {
        const NodeId at = pending.back();
        pending.pop_back();
        const NodeRecord* record = nodes.find(at);
        if (!record) continue;
        found.push_back(at);
        // Children go on the stack in reverse so that the first is popped first. Held cells are
        // pushed after them and so come out before the children.
        pending.insert(pending.end(), record->children.rbegin(), record->children.rend());
        for (const HeldCell& held : cells)
            if (held.holder == at) pending.push_back(held.cell);
    }
    return found;
}

} // namespace kuv
