// The renderer's store of images: what `decode_image` made of the bytes it
// was given, under the image key its caller chose, until the key is
// released or stored into again. Canvases draw image commands from it and
// images are encoded from it. Per thread; the main thread's is the one that
// counts.
#pragma once

#include <kuv/image/image_descriptor.hpp>

#include <gdk/gdk.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <optional>
#include <span>

namespace kuv::gtk::images {

// Decodes the bytes and stores the image under the key, replacing what was
// there. Bytes that are no image leave the key's entry as it was.
std::optional<ImageDescriptor> decode_into(std::uint64_t key, std::span<const std::uint8_t> bytes);
std::optional<ImageDescriptor> decoded_descriptor(std::uint64_t key);
// Stores an image made otherwise (a rendering), replacing what was there.
// Takes over the caller's references.
void store_image(std::uint64_t key, GdkTexture* texture, GdkPixbuf* pixbuf, const ImageDescriptor& descriptor);

// An entry as the encoder reads it; lent for as long as the entry stays.
struct StoredImage {
    GdkTexture* texture = nullptr;
    GdkPixbuf* pixbuf = nullptr;  // may be null
    ImageDescriptor descriptor;
};
std::optional<StoredImage> stored_image(std::uint64_t key);
// The image's pixels, lent for as long as the entry stays; null without one.
GdkPixbuf* decoded_pixbuf(std::uint64_t key);
// Drops the entry; nothing when there is none.
void release_decoded(std::uint64_t key);
std::size_t decoded_count();

} // namespace kuv::gtk::images
