// Node event handlers of pieces. The handler is bound to the reactive owner
// current at attachment: it runs the callback only while that owner is
// alive, with that owner current, and is inert afterwards. Every handler of
// a node sees every event delivered to it, in attachment order.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/node_id.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/reactive/owner.hpp>

#include <functional>

namespace kuv {

using NodeCallback = std::function<void(const Value&)>;

// The handler shape the tree stores, bound to `owner`.
SharedEventHandler owned_handler(Owner owner, NodeCallback callback);

// Appends an owned handler to the node's handlers, then pumps.
void attach_node_handler(NodeId node, NodeCallback callback);

} // namespace kuv
