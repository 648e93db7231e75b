/*
 * Creates the pass-through layout node, marked as a group, under which region pieces mount their
 * changing children.
 */
#include "region_node.hpp"

#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>

#include <memory>

namespace kuv {

NodeId create_region_node(NodeId parent) {
    LayoutTraits traits;
    traits.group = true;
    return create_layout_child(parent, std::make_shared<PassThroughDelegate>(), traits);
}

} // namespace kuv
