/*
 * Wraps a menu piece in a container node that draws its surface. The props are captured when the
 * wrapper is made but read only when it is mounted.
 */
#include "menu_surface.hpp"

#include <kuv/core/node_creation.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/pieces/property_effect.hpp>

#include "../decorators/inner_node.hpp"

namespace kuv {

std::unique_ptr<Wrapper> menu_surface(Reactive<ContainerProps> props) {
    return work_wrapper([props = std::move(props)](NodeId parent, AnyPieceBox inner) {
        // Untracked, so the code that mounts the piece does not come to depend on the props. The
        // same value then seeds the effect that a reactive surface needs.
        const ContainerProps at_mount = props.get_untracked();
        const NodeId node = create_child_with_state(parent, "kuv.container", AnyValue::make<ContainerProps>(at_mount),
                                                    std::make_shared<DecorationDelegate>());
        std::move(*inner).mount(node);
        if (props.is_reactive()) {
            property_effect<ContainerProps>([props] { return props.get(); }, at_mount, [node](const ContainerProps& now) {
                tree::send(node, now);
            });
        }
        return node;
    });
}

NodeId EmptyPieceProps::mount(NodeId parent) && {
    return create_layout_child(parent, std::make_shared<PassThroughDelegate>());
}

} // namespace kuv
