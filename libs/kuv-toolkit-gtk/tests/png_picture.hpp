// A PNG capture decoded with GDK, with a reader of its pixels.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kuv::gtk::testing {

// Decodes a PNG into a GDK texture in the constructor and copies its pixels out once, so that
// reading a pixel touches only the copy. A capture that does not decode leaves the texture null
// and the copy empty; valid() must therefore be true before a size or a pixel is asked for.
class Picture final {
public:
    explicit Picture(const std::vector<std::uint8_t>& png) {
        GBytes* bytes = g_bytes_new(png.data(), png.size());
        m_texture = gdk_texture_new_from_bytes(bytes, nullptr);
        g_bytes_unref(bytes);
        if (!m_texture) return;
        m_pixels.resize(static_cast<std::size_t>(width() * height() * 4));
        gdk_texture_download(m_texture, m_pixels.data(), static_cast<gsize>(width() * 4));
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() {
        if (m_texture) g_object_unref(m_texture);
    }
    bool valid() const { return m_texture != nullptr; }
    int width() const { return gdk_texture_get_width(m_texture); }
    int height() const { return gdk_texture_get_height(m_texture); }
    // Red, green, blue, alpha (premultiplied).
    std::array<int, 4> at(int x, int y) const {
        // Rows follow each other without padding, four bytes a pixel: with a width of 10, the
        // pixel (3, 2) is number 23 and starts at byte 92.
        const std::size_t i = static_cast<std::size_t>((y * width() + x) * 4);
        // GDK's download format lies in memory as blue, green, red, alpha on little-endian
        // machines, hence the swapped indices.
        return {m_pixels[i + 2], m_pixels[i + 1], m_pixels[i], m_pixels[i + 3]};
    }

private:
    GdkTexture* m_texture = nullptr;
    std::vector<guchar> m_pixels;
};

} // namespace kuv::gtk::testing
