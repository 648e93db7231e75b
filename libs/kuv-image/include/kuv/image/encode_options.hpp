// How the toolkit's image store writes a stored image as bytes: the format,
// a JPEG quality and a box the image is scaled down into (never up).
#pragma once

#include <cstdint>
#include <optional>

namespace kuv {

struct EncodeOptions {
    // The format code of `ImageFormat` (0 PNG, 1 JPEG, 4 BMP, 5 TIFF are written).
    std::uint8_t format = 0;
    // 0 to 1; JPEG only.
    std::optional<double> quality{};
    struct MaxSize {
        double width = 0, height = 0;
        friend bool operator==(const MaxSize&, const MaxSize&) = default;
    };
    std::optional<MaxSize> max_size{};
    friend bool operator==(const EncodeOptions&, const EncodeOptions&) = default;
};

} // namespace kuv
