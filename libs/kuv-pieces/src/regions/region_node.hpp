// The node of a region piece (a for-each region, a conditional region): a
// "kuv.layout" node with the single-child layout and the region flag. The
// region only ever changes its node's children, never the node itself.
#pragma once

#include <kuv/core/node_id.hpp>

namespace kuv {

NodeId create_region_node(NodeId parent);

} // namespace kuv
