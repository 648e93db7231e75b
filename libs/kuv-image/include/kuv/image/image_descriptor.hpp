// What the toolkit's image store tells about one stored image: its size in
// pixels, the scale it was made at, the format its bytes were in and
// whether it carries transparency.
#pragma once

#include <cstdint>

namespace kuv {

struct ImageDescriptor {
    double width = 0;
    double height = 0;
    double scale = 1.0;
    // The format code of `ImageFormat::sniff` (0 PNG ... 6 HEIF, 255 unknown).
    std::uint8_t format = 255;
    bool has_alpha = false;
    friend bool operator==(const ImageDescriptor&, const ImageDescriptor&) = default;
};

} // namespace kuv
