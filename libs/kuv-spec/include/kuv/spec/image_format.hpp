// The format of image bytes, told from their first bytes.
//
//   if (kuv::ImageFormat::sniff(bytes) == kuv::ImageFormat::png) ...
#pragma once

#include <cstdint>
#include <span>

namespace kuv {

struct ImageFormat final {
    static constexpr std::uint8_t png = 0;
    static constexpr std::uint8_t jpeg = 1;
    static constexpr std::uint8_t webp = 2;
    static constexpr std::uint8_t gif = 3;
    static constexpr std::uint8_t bmp = 4;
    static constexpr std::uint8_t tiff = 5;
    static constexpr std::uint8_t heif = 6;
    static constexpr std::uint8_t unknown = 255;

    // Looks at the signatures only; the rest of the bytes is not checked.
    static std::uint8_t sniff(std::span<const std::uint8_t> bytes);
};

} // namespace kuv
