/*
 * Keeps decoded images in a per-thread map from a caller's key to a texture, an optional pixbuf
 * and a descriptor. Decoding ends in store_image, which owns the references it is handed, while
 * the lookups lend raw pointers out of the map without adding a reference. The map is borrowed
 * from the toolkit state for a short scope at a time, and an entry that leaves it is destroyed
 * only after that borrow has ended.
 */
#include "decoded_images.hpp"

#include "../lib/per_thread.hpp"
#include "../lib/toolkit_state.hpp"

#include <kuv/spec/image_format.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gdk/gdk.h>

#include <optional>

namespace kuv::gtk::images {
// Bytes that don't decode return before store_image is reached, which is what keeps the old entry
// in place. The GError is dropped, so the caller learns only that decoding failed.
std::optional<ImageDescriptor> decode_into(std::uint64_t key, std::span<const std::uint8_t> bytes) {
    GBytes* copied = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    auto texture = GObjectPtr<GdkTexture>::adopt(gdk_texture_new_from_bytes(copied, &error));
    g_bytes_unref(copied);
    g_clear_error(&error);
    if (!texture) return std::nullopt;
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_get_from_texture(texture.get()));
    // Without a pixbuf there is nothing to ask about alpha, so the image counts as having it.
    const ImageDescriptor descriptor{
        .width = static_cast<double>(gdk_texture_get_width(texture.get())),
        .height = static_cast<double>(gdk_texture_get_height(texture.get())),
        .scale = 1.0,
        .format = ImageFormat::sniff(bytes),
        .has_alpha = pixbuf ? gdk_pixbuf_get_has_alpha(pixbuf.get()) != FALSE : true,
    };
    // release() gives both references away; store_image adopts them, so they must not be freed
    // here too.
    store_image(key, texture.release(), pixbuf.release(), descriptor);
    return descriptor;
}

void store_image(std::uint64_t key, GdkTexture* texture, GdkPixbuf* pixbuf, const ImageDescriptor& descriptor) {
    DecodedImage stored{GObjectPtr<GdkTexture>::adopt(texture), GObjectPtr<GdkPixbuf>::adopt(pixbuf), descriptor};
    // The replaced entry is let go after the map is changed.
    DecodedImage replaced = std::exchange((*detail::toolkit_state().decoded_images.borrow())[key], std::move(stored));
}

std::optional<ImageDescriptor> decoded_descriptor(std::uint64_t key) {
    const auto entries = detail::toolkit_state().decoded_images.borrow();
    const auto found = entries->find(key);
    return found != entries->end() ? std::optional(found->second.descriptor) : std::nullopt;
}

std::optional<StoredImage> stored_image(std::uint64_t key) {
    const auto entries = detail::toolkit_state().decoded_images.borrow();
    const auto found = entries->find(key);
    if (found == entries->end()) return std::nullopt;
    const DecodedImage& entry = found->second;
    return StoredImage{entry.texture.get(), entry.pixbuf.get(), entry.descriptor};
}

GdkPixbuf* decoded_pixbuf(std::uint64_t key) {
    // A canvas may still draw while the thread's state is being dropped.
    auto* state = detail::per_thread_if_alive<detail::ToolkitState>();
    if (!state) return nullptr;
    const auto entries = state->decoded_images.borrow();
    const auto found = entries->find(key);
    return found != entries->end() ? found->second.pixbuf.get() : nullptr;
}

void release_decoded(std::uint64_t key) {
    // The entry is let go after the map is changed.
    std::optional<DecodedImage> released;
    {
        // This borrow ends with the inner block, before `released` is destroyed, so no texture or
        // pixbuf is freed while the map is borrowed.
        const auto entries = detail::toolkit_state().decoded_images.borrow();
        const auto found = entries->find(key);
        if (found == entries->end()) return;
        released = std::move(found->second);
        entries->erase(found);
    }
}

std::size_t decoded_count() { return detail::toolkit_state().decoded_images.borrow()->size(); }

} // namespace kuv::gtk::images
