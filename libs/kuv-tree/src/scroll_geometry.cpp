/*
 * Works out where a scroll view's viewport should start, in content coordinates. scroll_extent
 * takes the viewport and content sizes from a node's record, and target_origin turns a target into
 * an origin within them. Edges go through revealing_origin as a one by one rectangle in a corner,
 * so they follow the same path as any rectangle to be shown. The two axes are worked out
 * separately, and computed origins are clamped to the scrollable range.
 */
#include <kuv/tree/scroll_geometry.hpp>

#include <kuv/base/overloaded.hpp>

#include <algorithm>

namespace kuv {
namespace {

// Content smaller than the viewport gives 0, which keeps the upper bound in clamped from falling
// below its lower one, as std::clamp requires.
double furthest(double content, double viewport) { return std::max(content - viewport, 0.0); }

double clamped(double value, double content, double viewport) {
    return std::clamp(value, 0.0, furthest(content, viewport));
}

double revealing(double value, double start, double end, double content, double viewport) {
    // Moves only as far as needed. With a viewport of 100 at 0, a span from 150 to 180 gives 80.
    double wanted = value + viewport < end ? end - viewport : value;
    // The start wins when the span is longer than the viewport: 150 to 400 first gives 300, then
    // 150.
    wanted = std::min(wanted, start);
    return clamped(wanted, content, viewport);
}

} // namespace

ScrollExtent scroll_extent(const NodeRecord& scroll) {
    const Size frame = scroll.frame ? Size{scroll.frame->width, scroll.frame->height} : Size{};
    // Without a recorded content size the content equals the viewport, which leaves nothing to
    // scroll.
    return {frame, scroll.content_size.value_or(frame)};
}

ev::Point target_origin(const ScrollTarget& target, const ScrollExtent& extent, ev::Point current, bool rtl) {
    // One less than the width, so that the corner rectangle ends exactly at the content's edge:
    // content 1000 wide in a viewport of 300 scrolls to 700.
    const double last_column = std::max(extent.content.width - 1, 0.0);
    const double last_row = std::max(extent.content.height - 1, 0.0);
    const auto corner = [&](double x, double y) { return revealing_origin({x, y, 1, 1}, extent, current); };
    return std::visit(Overloaded{
                          [&](ScrollEdge edge) {
                              switch (edge) {
                              case ScrollEdge::Top: return corner(0, 0);
                              case ScrollEdge::Bottom: return corner(0, last_row);
                              case ScrollEdge::Leading: return corner(rtl ? last_column : 0, 0);
                              case ScrollEdge::Trailing: return corner(rtl ? 0 : last_column, 0);
                              }
                              return current;
                          },
                          [&](ScrollOffset offset) {
                              return ev::Point{clamped(offset.x, extent.content.width, extent.viewport.width),
                                               clamped(offset.y, extent.content.height, extent.viewport.height)};
                          },
                          [&](const RevealElement&) { return current; },
                      },
                      target);
}

ev::Point revealing_origin(Rect shown, const ScrollExtent& extent, ev::Point current) {
    return {revealing(current.x, shown.x, shown.x + shown.width, extent.content.width, extent.viewport.width),
            revealing(current.y, shown.y, shown.y + shown.height, extent.content.height, extent.viewport.height)};
}

} // namespace kuv
