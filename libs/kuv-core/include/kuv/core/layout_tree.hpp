// The layout role of the installed UI tree: marking nodes for layout,
// running the layout pass, and the frames it placed. The tree's pass asks
// the nodes' delegates (kuv/core/layout_delegate.hpp). The rules of every
// tree role are in kuv/core/node_tree.hpp.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/tree_types.hpp>

#include <optional>

namespace kuv {

class LayoutTree {
public:
    virtual ~LayoutTree() = default;

    // The node and its ancestors need layout; measure caches are cleared up
    // to the first layout boundary.
    virtual void mark_needs_layout(NodeId node) = 0;
    virtual void request_layout() = 0;
    virtual void mark_all_needs_layout() = 0;
    virtual void layout_if_needed() = 0;
    // The first window's size.
    virtual void set_viewport_size(double width, double height) = 0;

    // The node's last placed frame, relative to its nearest native ancestor.
    virtual std::optional<Rect> frame(NodeId node) = 0;
    virtual std::optional<ev::Point> offset_to_ancestor(NodeId node, NodeId ancestor) = 0;
};

} // namespace kuv
