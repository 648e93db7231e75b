#include "decoded_images.hpp"

#include "../lib/per_thread.hpp"

#include <kuv/spec/image_format.hpp>
#include <kuv/toolkit-gtk/gobject_ptr.hpp>

#include <gdk/gdk.h>

#include <unordered_map>

namespace kuv::gtk::images {
namespace {

struct DecodedImage {
    GObjectPtr<GdkTexture> texture;
    GObjectPtr<GdkPixbuf> pixbuf;
    ImageDescriptor descriptor;
};

struct DecodedImages {
    std::unordered_map<std::uint64_t, DecodedImage> entries;
};

DecodedImages& decoded_images() { return detail::per_thread<DecodedImages>(); }

} // namespace

std::optional<ImageDescriptor> decode_into(std::uint64_t key, std::span<const std::uint8_t> bytes) {
    GBytes* copied = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    auto texture = GObjectPtr<GdkTexture>::adopt(gdk_texture_new_from_bytes(copied, &error));
    g_bytes_unref(copied);
    g_clear_error(&error);
    if (!texture) return std::nullopt;
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_get_from_texture(texture.get()));
    const ImageDescriptor descriptor{
        .width = static_cast<double>(gdk_texture_get_width(texture.get())),
        .height = static_cast<double>(gdk_texture_get_height(texture.get())),
        .scale = 1.0,
        .format = ImageFormat::sniff(bytes),
        .has_alpha = pixbuf ? gdk_pixbuf_get_has_alpha(pixbuf.get()) != FALSE : true,
    };
    store_image(key, texture.release(), pixbuf.release(), descriptor);
    return descriptor;
}

void store_image(std::uint64_t key, GdkTexture* texture, GdkPixbuf* pixbuf, const ImageDescriptor& descriptor) {
    DecodedImage stored{GObjectPtr<GdkTexture>::adopt(texture), GObjectPtr<GdkPixbuf>::adopt(pixbuf), descriptor};
    // The replaced entry is let go after the map is changed.
    DecodedImage replaced = std::exchange(decoded_images().entries[key], std::move(stored));
}

std::optional<ImageDescriptor> decoded_descriptor(std::uint64_t key) {
    const auto& entries = decoded_images().entries;
    const auto found = entries.find(key);
    return found != entries.end() ? std::optional(found->second.descriptor) : std::nullopt;
}

std::optional<StoredImage> stored_image(std::uint64_t key) {
    const auto& entries = decoded_images().entries;
    const auto found = entries.find(key);
    if (found == entries.end()) return std::nullopt;
    const DecodedImage& entry = found->second;
    return StoredImage{entry.texture.get(), entry.pixbuf.get(), entry.descriptor};
}

GdkPixbuf* decoded_pixbuf(std::uint64_t key) {
    auto* images = detail::per_thread_if_alive<DecodedImages>();
    if (!images) return nullptr;
    const auto found = images->entries.find(key);
    return found != images->entries.end() ? found->second.pixbuf.get() : nullptr;
}

void release_decoded(std::uint64_t key) {
    auto& entries = decoded_images().entries;
    const auto found = entries.find(key);
    if (found == entries.end()) return;
    DecodedImage released = std::move(found->second);
    entries.erase(found);
}

std::size_t decoded_count() { return decoded_images().entries.size(); }

} // namespace kuv::gtk::images
