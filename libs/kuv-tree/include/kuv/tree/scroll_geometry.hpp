// Where a scroll view's viewport goes, worked out the same way by every
// tree: the node's frame is the viewport, the content is the size its
// layout last reported, and the viewport never leaves the content.
//
//   const ScrollExtent extent = scroll_extent(*nodes.find(scroll_node));
//   const ev::Point origin = target_origin(ScrollTarget{ScrollEdge::Bottom}, extent, current, false);
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/tree_types.hpp>
#include <kuv/spec/scroll_target.hpp>
#include <kuv/tree/node_slots.hpp>

namespace kuv {

struct ScrollExtent {
    Size viewport;
    Size content;
};

// The viewport is the frame's size, nothing when the view was never placed;
// the content is the size the view's layout reported, else the viewport.
ScrollExtent scroll_extent(const NodeRecord& scroll);

// The viewport origin for an edge or an offset. An edge is a point of the
// content shown with the least move: top and bottom at the content's left,
// leading and trailing (which follow the direction) at its top, so a view
// asked for an edge also goes back along the other axis. A reveal names no
// place of its own (see `revealing_origin`): the origin stays.
ev::Point target_origin(const ScrollTarget& target, const ScrollExtent& extent, ev::Point current, bool rtl);

// The least move from `current` that brings the rectangle, in content
// coordinates, into view; its start wins when it is larger than the view.
ev::Point revealing_origin(Rect shown, const ScrollExtent& extent, ev::Point current);

} // namespace kuv
