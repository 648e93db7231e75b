// What an image node's picture shows, kept so that an appearance change or
// an update can load it again.
#pragma once

#include <kuv/spec/color.hpp>
#include <kuv/spec/image_props.hpp>

#include <optional>

namespace kuv::gtk::images {

struct PictureRecord {
    ImageSource source;
    std::optional<Color> tint;
    bool is_template = false;

    // Whether a light/dark switch changes what the picture shows: a tint
    // that is not a literal colour, or no tint on a template.
    bool follows_appearance() const;
    friend bool operator==(const PictureRecord&, const PictureRecord&) = default;
};

} // namespace kuv::gtk::images
