// The width and height of a base64 PNG, decoded by gdk-pixbuf, independently
// of the engine's own reader; 0 by 0 when it does not decode.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <utility>

namespace ostrel::testing {

inline std::pair<int, int> picture_size(const std::string& base64_png) {
    gsize length = 0;
    guchar* bytes = g_base64_decode(base64_png.c_str(), &length);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    const bool read = gdk_pixbuf_loader_write(loader, bytes, length, nullptr) && gdk_pixbuf_loader_close(loader, nullptr);
    g_free(bytes);
    GdkPixbuf* picture = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    const std::pair size = picture ? std::pair{gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture)}
                                   : std::pair{0, 0};
    g_object_unref(loader);
    return size;
}

} // namespace ostrel::testing
