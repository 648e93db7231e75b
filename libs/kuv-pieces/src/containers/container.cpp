/*
 * Mounts groups of pieces as stacks, flows or horizontally scrolling rows. Each stack or flow node
 * is created first and then handed to mount_group, which adds the children in order. An overflow
 * row picks its node from the chosen variant and falls back to a plain horizontal stack.
 */
#include <kuv/pieces/container.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/layout/layout.hpp>
#include <kuv/pieces/scroll.hpp>
#include <kuv/spec/container_props.hpp>

#include <memory>

#include "scroll_node.hpp"

namespace kuv {

namespace {

NodeId mount_stack(PieceGroup content, double spacing, CrossAlignment alignment, bool horizontal, NodeId parent) {
    // The cast relies on CrossAlignment and StackAlignment giving the same numbers to the same
    // alignments.
    const NodeId node = create_child_with_state(
        parent, "kuv.container", AnyValue::make<ContainerProps>(),
        std::make_shared<StackLayout>(spacing, static_cast<StackAlignment>(alignment), horizontal));
    mount_group(std::move(content), node);
    return node;
}

NodeId mount_flow(PieceGroup content, double spacing, double line_spacing, CrossAlignment alignment, bool grid,
                  NodeId parent) {
    const NodeId node = create_child_with_state(
        parent, "kuv.container", AnyValue::make<ContainerProps>(),
        std::make_shared<FlowLayout>(spacing, line_spacing, static_cast<std::uint8_t>(alignment), grid));
    mount_group(std::move(content), node);
    return node;
}

} // namespace

void mount_group(PieceGroup pieces, NodeId parent) {
    // Each box is emptied before its piece mounts, and the piece is destroyed before the next one
    // mounts. Every box must hold a piece, since it is dereferenced straight away.
    for (AnyPieceBox& piece : pieces) std::move(*std::exchange(piece, nullptr)).mount(parent);
}

NodeId ContainerSettings::mount(NodeId parent) && {
    return mount_stack(std::move(content), spacing, alignment, horizontal, parent);
}

NodeId OverflowRowSettings::mount(NodeId parent) && {
    if (const auto* wrap = std::get_if<overflow::Wrap>(&overflow)) {
        return mount_flow(std::move(content), spacing, wrap->line_spacing, alignment, false, parent);
    }
    if (const auto* grid = std::get_if<overflow::Grid>(&overflow)) {
        return mount_flow(std::move(content), spacing, grid->line_spacing, alignment, true, parent);
    }
    if (std::holds_alternative<overflow::Scroll>(overflow)) {
        ScrollProps props;
        props.axis = ScrollAxis::Horizontal;
        const NodeId node = create_scroll_node(parent, props, Insets{}, false);
        // The row becomes the scroll node's child, while the scroll node is what the caller gets
        // back as the piece's node.
        mount_stack(std::move(content), spacing, alignment, true, node);
        return node;
    }
    return mount_stack(std::move(content), spacing, alignment, true, parent);
}

} // namespace kuv
