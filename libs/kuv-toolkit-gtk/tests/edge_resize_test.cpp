/*
 * Checks which window edge or corner `resize_edge_at` names for points on a 200 by 100 surface,
 * and that it names none further in.
 */
#include "shell/edge_resize.hpp"

#include <gtest/gtest.h>

namespace {

TEST(EdgeResize, SixPixelBandsAlongTheEdgesNameTheirEdge) {
    struct Case {
        double x, y;
        std::optional<GdkSurfaceEdge> edge;
    };
    // The bands are open on their inner side: 5.9 is in one and 6 is not, and at the far side 194
    // = 200 - 6 is still outside.
    const Case cases[] = {
        {3, 3, GDK_SURFACE_EDGE_NORTH_WEST},   {100, 0, GDK_SURFACE_EDGE_NORTH},
        {197, 5.9, GDK_SURFACE_EDGE_NORTH_EAST}, {0, 50, GDK_SURFACE_EDGE_WEST},
        {195, 50, GDK_SURFACE_EDGE_EAST},       {5, 95, GDK_SURFACE_EDGE_SOUTH_WEST},
        {100, 99, GDK_SURFACE_EDGE_SOUTH},      {199, 99, GDK_SURFACE_EDGE_SOUTH_EAST},
        {100, 50, std::nullopt},                {6, 6, std::nullopt},
        {194, 94, std::nullopt},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(testing::Message() << test_case.x << "," << test_case.y);
        EXPECT_EQ(kuv::gtk::resize_edge_at(test_case.x, test_case.y, 200, 100), test_case.edge);
    }
}

} // namespace
