/*
 * Encodes a stored image as PNG, JPEG, TIFF or BMP, shrinking it first when a size limit asks for
 * that. Unscaled PNG and TIFF are written directly from the texture; everything else goes through
 * the pixbuf and fails when there is none.
 */
#include "image_encoding.hpp"

#include <kuv/spec/image_format.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace kuv::gtk::images {
namespace {

using Encoded = std::expected<std::vector<std::uint8_t>, std::int64_t>;

// Also serves as the test for a supported format: encode_image turns null into a failure before
// save_pixbuf can pass it on.
const char* pixbuf_type(std::uint8_t format) {
    switch (format) {
    case ImageFormat::png: return "png";
    case ImageFormat::jpeg: return "jpeg";
    case ImageFormat::bmp: return "bmp";
    case ImageFormat::tiff: return "tiff";
    default: return nullptr;
    }
}

// Takes over the caller's reference and frees it once the bytes are copied.
Encoded bytes_of(GBytes* bytes) {
    if (!bytes) return std::vector<std::uint8_t>{};
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    std::vector<std::uint8_t> copied(data, data + size);
    g_bytes_unref(bytes);
    return copied;
}

// A side scaled by the factor: nearest whole pixel (halves away from zero), at least 1.
int scaled_side(double side, double factor) {
    // Rounding can reach 0 for thin images: 1000 by 3 at factor 0.1 gives 100 by 0.3, and the
    // clamp makes that 100 by 1.
    const double scaled = std::round(side * factor);
    return static_cast<int>(std::clamp(scaled, 1.0, 2147483647.0));
}

Encoded save_pixbuf(GdkPixbuf* pixbuf, std::uint8_t format, const EncodeOptions& options) {
    std::string quality;
    // The second slot stays null because GDK-Pixbuf reads both arrays up to a null entry.
    // `quality` is declared outside the if so its text outlives the save call; 0.85 is written as
    // "85".
    char* keys[2] = {nullptr, nullptr};
    char* values[2] = {nullptr, nullptr};
    if (format == ImageFormat::jpeg && options.quality) {
        // std::clamp passes a NaN through; it is written as the lowest quality.
        const double clamped = std::isnan(*options.quality) ? 0.0 : std::clamp(*options.quality, 0.0, 1.0);
        quality = std::to_string(static_cast<int>(std::round(clamped * 100)));
        keys[0] = const_cast<char*>("quality");
        values[0] = quality.data();
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, pixbuf_type(format), keys, values, &error);
    g_clear_error(&error);
    if (!saved) {
        g_free(buffer);
        return std::unexpected(encoding_failed);
    }
    std::vector<std::uint8_t> encoded(buffer, buffer + size);
    g_free(buffer);
    return encoded;
}

} // namespace

// The smaller ratio wins so that both sides fit: 400 by 200 within 100 by 100 gives 0.25 and 0.5,
// so 0.25 and a result of 100 by 50. A ratio that is NaN is ignored, two of them mean no scaling,
// and the cap at 1 prevents enlarging.
double fit_factor(double width, double height, const EncodeOptions::MaxSize& limit) {
    const double across = limit.width / width, down = limit.height / height;
    double factor = std::isnan(across) ? down : std::isnan(down) ? across : std::min(across, down);
    if (std::isnan(factor)) factor = 1;
    return std::min(factor, 1.0);
}

Encoded encode_image(const StoredImage& image, const EncodeOptions& options) {
    const std::uint8_t format = options.format;
    if (!pixbuf_type(format)) return std::unexpected(encoding_failed);
    if (!options.max_size) {
        if (format == ImageFormat::png) return bytes_of(gdk_texture_save_to_png_bytes(image.texture));
        if (format == ImageFormat::tiff) return bytes_of(gdk_texture_save_to_tiff_bytes(image.texture));
    }
    if (!image.pixbuf) return std::unexpected(encoding_failed);
    const double width = image.descriptor.width, height = image.descriptor.height;
    // Sides of zero would be divided by in fit_factor, so such an image skips scaling.
    if (options.max_size && width > 0 && height > 0) {
        const double factor = fit_factor(width, height, *options.max_size);
        if (factor < 1) {
            auto scaled = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(
                image.pixbuf, scaled_side(width, factor), scaled_side(height, factor), GDK_INTERP_BILINEAR));
            if (!scaled) return std::unexpected(encoding_failed);
            return save_pixbuf(scaled.get(), format, options);
        }
    }
    return save_pixbuf(image.pixbuf, format, options);
}

// Keep this list in step with pixbuf_type, which decides what encode_image accepts.
std::vector<std::uint8_t> encodable_formats() {
    return {ImageFormat::png, ImageFormat::jpeg, ImageFormat::tiff, ImageFormat::bmp};
}

} // namespace kuv::gtk::images
