/*
 * Mounts a canvas node and keeps its drawing current. An effect runs the draw function with the
 * node's frame, encodes the commands into a display list and queues a redraw; it runs again when a
 * signal read while drawing changes or when the node reports a resize.
 */
#include <kuv/pieces/canvas.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/reactive/trigger.hpp>

namespace kuv {

NodeId CanvasSettings::mount(NodeId parent) && {
    const NodeId node = create_child(parent, "kuv.canvas", AnyValue::make<canvas::DisplayList>(), traits);
    const Trigger resized;
    attach_node_handler(node, [resized](const Event& event) {
        if (event.get<ev::Resized>()) resized.notify();
    });
    // No seed value, as the node starts with a default display list and needs the first drawing
    // sent.
    property_effect<canvas::DisplayList>(
        [node, resized, draw = std::move(draw)] {
            // The frame is read untracked below, so this subscription is what makes a resize draw
            // again.
            resized.track();
            // The frame is no signal; reading it untracked keeps what the
            // tree's pump runs from subscribing the drawing.
            const std::optional<Rect> frame = untracked([&] { return tree::frame(node); });
            std::vector<canvas::DrawCommand> commands;
            draw(frame, commands);
            return canvas::DisplayList::encode(commands);
        },
        std::nullopt,
        [node](const canvas::DisplayList& drawing) {
            tree::queue_redraw(node, AnyValue::make<canvas::DisplayList>(drawing));
        });
    return node;
}

} // namespace kuv
