// The scale at which captures and rendered images are produced, and the
// pixel size of an image drawn at a scale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kuv {

// KUV_CAPTURE_SCALE read on the first call of the process; later changes of
// the variable are not seen, so every capture of a run uses one scale.
std::optional<double> capture_scale();

// The rule capture_scale applies to the variable's value: white space
// trimmed, a decimal number, finite and from 0.5 to 4 inclusive.
std::optional<double> parse_capture_scale(std::string_view value);

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Each side times the scale, rounded up and limited to 0..4294967295; a
// side that is not a number gives 0.
PixelSize scaled_pixel_size(double width, double height, double scale);

} // namespace kuv
