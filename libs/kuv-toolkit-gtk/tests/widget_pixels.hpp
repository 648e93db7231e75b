// The colour a widget shows at a point, read back from what its window's
// renderer draws of it.
#pragma once

#include "gtk_fixture.hpp"

#include "../src/draw/widget_capture.hpp"

#include <gtk/gtk.h>

#include <array>
#include <vector>

namespace kuv::gtk::testing {

// Red, green and blue at (x, y) of the widget as drawn after the next
// frame, over the window's background; -1 each when it cannot be drawn or
// the point lies outside it.
inline std::array<int, 3> drawn_colour(GtkWidget* widget, int x, int y) {
    gtk_widget_queue_draw(widget);
    if (!run_to_next_frame(widget)) return {-1, -1, -1};
    const auto png = draw::capture_png(widget, 1.0);
    if (!png) return {-1, -1, -1};
    GBytes* bytes = g_bytes_new(png->data(), png->size());
    GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
    g_bytes_unref(bytes);
    if (!texture) return {-1, -1, -1};
    const int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
    if (x < 0 || y < 0 || x >= width || y >= height) {
        g_object_unref(texture);
        return {-1, -1, -1};
    }
    std::vector<guchar> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
    g_object_unref(texture);
    // Downloads are in the native byte order of Cairo's ARGB: blue first.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {pixels[at + 2], pixels[at + 1], pixels[at]};
}

} // namespace kuv::gtk::testing
