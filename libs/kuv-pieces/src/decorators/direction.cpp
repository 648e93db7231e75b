/*
 * Sets a fixed layout direction on the wrapped piece's own node once it is mounted.
 */
#include <kuv/pieces/direction.hpp>

#include <kuv/core/tree_ops.hpp>

#include "inner_node.hpp"

namespace kuv {

std::unique_ptr<Wrapper> layout_direction(LayoutDirection direction) {
    return on_inner_node([direction](NodeId node) { tree::set_layout_direction(node, direction); });
}

} // namespace kuv
