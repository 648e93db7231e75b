// Where a scroll view goes for an edge: the rule every tree scrolls by.
#include <kuv/tree/scroll_geometry.hpp>

#include <gtest/gtest.h>

namespace kuv {
namespace {

// A view of 300 by 200 over content of 800 by 1000, scrolled to (100, 150):
// it can go right at most 500 and down at most 800.
TEST(ScrollEdges, AnEdgeIsShownWithTheLeastMoveFromTheContentsCorner) {
    const ScrollExtent extent{{300, 200}, {800, 1000}};
    const ev::Point current{100, 150};
    struct Case {
        const char* name;
        ScrollEdge edge;
        bool rtl;
        ev::Point origin;
    };
    const Case cases[] = {
        {"top", ScrollEdge::Top, false, {0, 0}},
        {"top, right to left", ScrollEdge::Top, true, {0, 0}},
        {"bottom", ScrollEdge::Bottom, false, {0, 800}},
        {"leading", ScrollEdge::Leading, false, {0, 0}},
        {"leading, right to left", ScrollEdge::Leading, true, {500, 0}},
        {"trailing", ScrollEdge::Trailing, false, {500, 0}},
        {"trailing, right to left", ScrollEdge::Trailing, true, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(target_origin(ScrollTarget{c.edge}, extent, current, c.rtl), c.origin);
    }
}

// Content smaller than the view leaves nowhere to go.
TEST(ScrollEdges, ContentWithinTheViewStaysAtTheOrigin) {
    const ScrollExtent extent{{300, 200}, {100, 50}};
    for (const ScrollEdge edge : {ScrollEdge::Top, ScrollEdge::Bottom, ScrollEdge::Leading, ScrollEdge::Trailing})
        EXPECT_EQ(target_origin(ScrollTarget{edge}, extent, {0, 0}, true), (ev::Point{0, 0}));
}

} // namespace
} // namespace kuv
