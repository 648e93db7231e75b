/*
 * Wraps a callback so that events reach it only while its owner lives, and run under that owner.
 * Attaching ends with the pump epilogue, which handles events and callbacks left waiting.
 */
#include <kuv/core/node_handler.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_ops.hpp>

namespace kuv {

SharedEventHandler owned_handler(Owner owner, NodeCallback callback) {
    return std::make_shared<const EventHandler>([owner, callback = std::move(callback)](const Event& event) {
        if (!owner_is_alive(owner)) return;
        const Value copy = event;
        with_owner(owner, [&] { callback(copy); });
    });
}

void attach_node_handler(NodeId node, NodeCallback callback) {
    tree::set_event_handler(node, owned_handler(current_owner(), std::move(callback)));
    pump_epilogue();
}

} // namespace kuv
