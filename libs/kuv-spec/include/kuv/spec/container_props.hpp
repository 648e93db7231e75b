// The props record of a "kuv.container" node, which the tree keeps with the
// node and the renderer reads to style it, and the update that restyles it.
// The default draws nothing. Card mounting, the container pieces, cards and
// decorations set it.
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/fill.hpp>

#include <cstdint>
#include <optional>

namespace kuv {

// Drawn as an inset ring of that width inside the node's bounds.
struct Border {
    Color color = Color::literal({});
    double width = 0;
    friend bool operator==(const Border&, const Border&) = default;
};

struct Shadow {
    Color color = Color::literal({});
    double x = 0, y = 0, blur = 0;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// Rounded corners of the corner mask.
inline constexpr std::uint8_t corner_top_left = 1, corner_top_right = 2, corner_bottom_right = 4,
                              corner_bottom_left = 8, all_corners = 15;

// The named surfaces of `ContainerProps::surface`: the platform's card
// style, its window background, or none (the style fields are drawn).
namespace surface_kind {
inline constexpr std::uint8_t card = 0, window_background = 1, unnamed = 255;
} // namespace surface_kind

struct ContainerProps {
    std::optional<Border> border;
    std::optional<Shadow> shadow;
    double corner_radius = 0;
    Fill fill;
    std::uint8_t corners = all_corners;
    // A named surface, or none: the fields above.
    std::uint8_t surface = surface_kind::unnamed;
    bool clip = false;
    friend bool operator==(const ContainerProps&, const ContainerProps&) = default;
};

} // namespace kuv
