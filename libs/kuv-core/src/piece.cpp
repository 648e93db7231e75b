/*
 * Forwards the link between two nodes to the tree.
 */
#include <kuv/core/piece.hpp>
#include <kuv/core/tree_ops.hpp>

namespace kuv::detail {

void link_inner_to_outer(NodeId inner, NodeId outer) { tree::link_id_host(inner, outer); }

} // namespace kuv::detail
