// Layout directions set on single nodes: a node's own direction holds for
// its subtree, down through a list's or outline's cells, until a node below
// sets its own. Where no node on the way up sets one, the thread's default
// (from the locale) holds. Both trees keep them alike.
//
//   if (kuv::set_own_direction(nodes, node, LayoutDirection::RightToLeft))
//       for (NodeId below : kuv::subtree_of(nodes, node, held_cells())) show(below);
#pragma once

#include <kuv/tree/node_slots.hpp>

#include <optional>
#include <span>
#include <vector>

namespace kuv {

// Stores the node's own direction; `Inherit` removes it. False when the
// node is gone or the direction was already so.
bool set_own_direction(NodeSlots& nodes, NodeId node, LayoutDirection direction);

// The nearest own direction from the node up through its parents, and from
// a cell to the list or outline holding it; none when no node sets one.
std::optional<LayoutDirection> inherited_direction(const NodeSlots& nodes, NodeId node, std::span<const HeldCell> cells);

// Whether the direction at the node is right to left, given the default.
bool is_rtl_at(const NodeSlots& nodes, NodeId node, std::span<const HeldCell> cells, bool default_rtl);

// The node and every node below it, cells included, each before the nodes
// below it.
std::vector<NodeId> subtree_of(const NodeSlots& nodes, NodeId node, std::span<const HeldCell> cells);

} // namespace kuv
