// Drawings made into cairo image surfaces and read back pixel by pixel,
// for comparing a replayed drawing with the same drawing made directly.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace kuv::gtk::testing {

class CairoPixels final {
public:
    CairoPixels(int width, int height, const std::function<void(cairo_t*)>& draw)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy) {
        cairo_t* cr = cairo_create(m_surface.get());
        draw(cr);
        m_status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_flush(m_surface.get());
    }

    int width() const { return cairo_image_surface_get_width(m_surface.get()); }
    int height() const { return cairo_image_surface_get_height(m_surface.get()); }
    cairo_status_t status() const { return m_status; }

    // Red, green, blue, alpha (premultiplied).
    std::array<int, 4> at(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(m_surface.get()) + y * cairo_image_surface_get_stride(m_surface.get());
        const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                static_cast<int>(argb & 0xff), static_cast<int>(argb >> 24)};
    }

    // How many pixels differ from the other picture by more than `tolerance`
    // in some channel.
    int differences(const CairoPixels& other, int tolerance = 0) const {
        int count = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                const auto a = at(x, y), b = other.at(x, y);
                for (std::size_t c = 0; c < 4; ++c)
                    if (std::abs(a[c] - b[c]) > tolerance) {
                        ++count;
                        break;
                    }
            }
        return count;
    }

    bool blank() const {
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (at(x, y)[3] != 0) return false;
        return true;
    }

private:
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> m_surface;
    cairo_status_t m_status = CAIRO_STATUS_SUCCESS;
};

} // namespace kuv::gtk::testing
