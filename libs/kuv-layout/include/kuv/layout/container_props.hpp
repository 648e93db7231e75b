// The props record of a "kuv.container" node, which the tree keeps with the
// node and the renderer reads to style it. The default draws nothing.
//
// It lives with the layouts because card mounting (card_container.hpp) sets
// it. Only the fields that framework code sets so far are here; borders,
// shadows and gradient fills come with the container pieces.
#pragma once

#include <kuv/core/tree_types.hpp>

#include <cstdint>
#include <optional>

namespace kuv {

struct ContainerProps {
    double corner_radius = 0;
    std::optional<Rgba> fill;  // a solid background
    std::uint8_t corners = 15;  // bit mask of the rounded corners
    // 0 the platform's card style, 1 the window background, 255 the fields above.
    std::uint8_t surface = 255;
    bool clip = false;
    friend bool operator==(const ContainerProps&, const ContainerProps&) = default;
};

} // namespace kuv
