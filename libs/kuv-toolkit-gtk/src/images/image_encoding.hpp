// Writing a stored image as bytes: PNG and TIFF straight from the texture
// when no size limit applies, otherwise (and for JPEG and BMP) through its
// pixbuf, scaled down into the limit but never up.
#pragma once

#include "decoded_images.hpp"

#include <kuv/image/encode_options.hpp>

#include <cstdint>
#include <expected>
#include <vector>

namespace kuv::gtk::images {

// Failure codes of the encoded-image result.
inline constexpr std::int64_t encoding_failed = 1;
inline constexpr std::int64_t no_image_under_key = 3;

std::expected<std::vector<std::uint8_t>, std::int64_t> encode_image(const StoredImage& image,
                                                                    const EncodeOptions& options);

// The factor that fits width × height into the limit, at most 1; a quotient
// that is not a number gives way to the other one.
double fit_factor(double width, double height, const EncodeOptions::MaxSize& limit);

// The formats written, in the order callers are told them: PNG, JPEG, TIFF, BMP.
std::vector<std::uint8_t> encodable_formats();

} // namespace kuv::gtk::images
