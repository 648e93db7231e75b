/*
 * Replays a display list into an off-screen cairo surface and keeps the result in the image store
 * under the caller's key. The pixel size is checked first, then the surface, the drawing and the
 * finished buffer, and the first failure returns its text before anything is stored. On success
 * the pixels are copied into a GDK texture, and a pixbuf made from that texture is stored beside
 * it.
 */
#include "image_rendering.hpp"

#include "../canvas/vector_replay.hpp"
#include "decoded_images.hpp"

#include <kuv/spec/capture_scale.hpp>
#include <kuv/spec/image_format.hpp>

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace kuv::gtk::images {
namespace {

constexpr const char* out_of_range = "out of range integral type conversion attempted";

// The image's pixels, refused when cairo's int cannot hold a side.
std::expected<PixelSize, std::string> pixel_size(double width, double height, double scale) {
    const PixelSize size = scaled_pixel_size(width, height, scale);
    constexpr auto most = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    if (size.width > most || size.height > most) return std::unexpected(out_of_range);
    return size;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

} // namespace

std::expected<ImageDescriptor, std::string> render_into(std::uint64_t key, const canvas::DisplayList& drawing,
                                                        double width, double height, double scale) {
    // These sides are pixels; the drawing itself stays in points, and cairo_scale below bridges
    // the two.
    const auto size = pixel_size(width, height, scale);
    if (!size) return std::unexpected(size.error());
    const int pixel_width = static_cast<int>(size->width), pixel_height = static_cast<int>(size->height);

    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixel_width, pixel_height),
                          &cairo_surface_destroy);
    // Cairo reports a failed creation through the status of the surface it returns, not through
    // null, so this must be asked before drawing.
    if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(cairo_status_to_string(status));
    {
        const Context cr(cairo_create(surface.get()), &cairo_destroy);
        // With scale 2 a shape at point (10, 10) lands on pixel (20, 20).
        cairo_scale(cr.get(), scale, scale);
        vector::draw(cr.get(), drawing.words, drawing.texts, 1.0, &decoded_pixbuf);
        // A cairo context keeps its first error and ignores later drawing, so one check after the
        // replay covers all of it.
        if (const cairo_status_t status = cairo_status(cr.get()); status != CAIRO_STATUS_SUCCESS)
            return std::unexpected(cairo_status_to_string(status));
    }
    // Pending drawing must reach the memory before the data pointer is read.
    cairo_surface_flush(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    if (stride < 0) return std::unexpected(out_of_range);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const auto length = static_cast<gsize>(stride) * static_cast<gsize>(pixel_height);
    // An empty surface has no data; a texture needs at least one pixel.
    if (!data || length == 0) return std::unexpected(cairo_status_to_string(CAIRO_STATUS_INVALID_SIZE));

    // g_bytes_new copies the pixels, so the texture does not depend on the surface, which is
    // destroyed on return.
    GBytes* pixels = g_bytes_new(data, length);
    GdkTexture* texture = gdk_memory_texture_new(pixel_width, pixel_height, GDK_MEMORY_B8G8R8A8_PREMULTIPLIED, pixels,
                                                 static_cast<gsize>(stride));
    g_bytes_unref(pixels);
    // The descriptor carries the size in pixels, not points, and the scale beside it.
    const ImageDescriptor descriptor{static_cast<double>(pixel_width), static_cast<double>(pixel_height), scale,
                                     ImageFormat::unknown, true};
    store_image(key, texture, gdk_pixbuf_get_from_texture(texture), descriptor);
    return descriptor;
}

} // namespace kuv::gtk::images
