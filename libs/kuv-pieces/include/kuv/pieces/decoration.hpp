// Surfaces around a piece: a "kuv.container" node whose props carry a
// resolved decoration (corner radius, border, shadow, fill, rounded corners,
// clipping) or just a background fill. A corner radius may be a fraction
// of the node's size, so the decoration is resolved again when the node's
// size changes; both wrappers follow a computed source.
//
//   mount_piece(label("Today") | padding(8.0) | background(Fill{Color::role(PaletteRole::SecondaryBackground)}), parent);
//   mount_piece(avatar | decoration(Decoration::rounded(CornerRadius::fraction(1.0))), parent);
#pragma once

#include <kuv/core/piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/spec/container_props.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace kuv {

struct CornerRadius {
    enum class Kind : std::uint8_t { Absolute = 0, Fraction = 1 };
    Kind kind = Kind::Absolute;
    double value = 0;  // pixels, or a fraction 0 to 1 of half the smaller side

    static CornerRadius absolute(double pixels) { return {Kind::Absolute, pixels}; }
    static CornerRadius fraction(double part) { return {Kind::Fraction, part}; }
    friend bool operator==(const CornerRadius&, const CornerRadius&) = default;
};

struct Decoration {
    CornerRadius corner_radius;
    std::optional<Border> border;
    std::optional<Shadow> shadow;
    Fill fill;
    std::uint8_t corners = all_corners;

    static Decoration rounded(CornerRadius radius) {
        Decoration decoration;
        decoration.corner_radius = radius;
        return decoration;
    }
    friend bool operator==(const Decoration&, const Decoration&) = default;
};

enum class Clip : std::uint8_t { Auto = 0, Always = 1 };

// The container props that draw the decoration on a node of that size.
// Without `Clip::Always` the content is clipped when there is no shadow and
// the radius is a fraction or above 0.
ContainerProps resolve_decoration(const Decoration& decoration, Clip clip, double width, double height);

std::unique_ptr<Wrapper> decoration(Reactive<Decoration> decoration, Clip clip = Clip::Auto);
// Rounds all four corners and always clips.
std::unique_ptr<Wrapper> corner_radius(double pixels);
std::unique_ptr<Wrapper> background(Reactive<Fill> fill);

} // namespace kuv
