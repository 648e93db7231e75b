// The accessibility record of a node as the automation engine reads it: only
// a node that carries a label that is not empty answers. It never waits for
// the tree: while the tree is in use (or none is installed) it answers none.
#pragma once

#include <kuv/core/node_id.hpp>
#include <kuv/spec/accessibility.hpp>

#include <optional>

namespace kuv {

namespace tree {
// The node's accessibility record when it carries a label that is not
// empty; none when no tree is installed or the tree is in use. No pump: the
// caller pumps.
std::optional<Accessibility> accessibility_snapshot(NodeId node);
} // namespace tree

} // namespace kuv
