// One image of the renderer's store of decoded images: its texture, its
// pixels when GDK could give them, and what it is.
#pragma once

#include <kuv/image/image_descriptor.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gdk/gdk.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kuv::gtk::images {

struct DecodedImage {
    GObjectPtr<GdkTexture> texture;
    GObjectPtr<GdkPixbuf> pixbuf;
    ImageDescriptor descriptor;
};

} // namespace kuv::gtk::images
