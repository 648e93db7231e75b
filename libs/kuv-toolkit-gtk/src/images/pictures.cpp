/*
 * Chooses and loads what a GtkPicture shows, and remembers the choice per widget in the toolkit
 * state's image records. Creating, updating and refreshing a picture all end in show_record, which
 * resolves the tint at that moment and then loads either encoded bytes or a named asset. Records
 * keep the tint unresolved, so loading again after an appearance change picks up the new colour.
 * Raster images are tinted by replacing their colour and keeping their alpha, while SVG paintables
 * carry the tint themselves.
 */
#include "pictures.hpp"

#include "svg_paintable.hpp"
#include "../lib/store_widgets.hpp"
#include "../lib/toolkit_state.hpp"
#include "../tree/accessible_name.hpp"

#include <kuv/spec/assets.hpp>

#include <adwaita.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kuv::gtk::images {
namespace {

std::string resource_path(std::string_view name) { return "/kuv/images/" + std::string(name); }

// Takes over the caller's reference: the picture holds its own, so the one passed in is dropped
// here.
void show_paintable(GtkPicture* picture, GdkPaintable* paintable) {
    gtk_picture_set_paintable(picture, paintable);
    g_object_unref(paintable);
}

// The tint's colour premultiplied by each pixel's alpha, into a new memory
// texture; the tint's own alpha does not apply to raster images.
bool show_recoloured_texture(GtkPicture* picture, GdkTexture* texture, const Rgba& tint) {
    const int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
    if (width <= 0 || height <= 0) return false;
    // Rows are packed without padding, so the loop below can walk the buffer as one run of
    // four-byte pixels.
    const auto stride = static_cast<std::size_t>(width) * 4;
    std::vector<guchar> pixels(stride * static_cast<std::size_t>(height), 0);
    // The download is premultiplied, with bytes in the order blue, green, red, alpha on
    // little-endian machines; hence alpha at offset 3 and the B8G8R8A8 format below.
    gdk_texture_download(texture, pixels.data(), stride);
    // Rounds to the nearest step: 0.5 becomes 127.5 and then 128.
    const auto byte = [](double channel) { return static_cast<unsigned>(std::lround(std::clamp(channel, 0.0, 1.0) * 255)); };
    const unsigned blue = byte(tint.blue), green = byte(tint.green), red = byte(tint.red);
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        const unsigned alpha = pixels[at + 3];
        // Adding 127 rounds the division: 150 at alpha 100 gives 15127 / 255 = 59, where plain
        // division would give 58. The pixel's old colour plays no part.
        pixels[at] = static_cast<guchar>((blue * alpha + 127) / 255);
        pixels[at + 1] = static_cast<guchar>((green * alpha + 127) / 255);
        pixels[at + 2] = static_cast<guchar>((red * alpha + 127) / 255);
    }
    // Copies the buffer, so the vector may go when the function returns.
    GBytes* bytes = g_bytes_new(pixels.data(), pixels.size());
    show_paintable(picture,
                   GDK_PAINTABLE(gdk_memory_texture_new(width, height, GDK_MEMORY_B8G8R8A8_PREMULTIPLIED, bytes, stride)));
    g_bytes_unref(bytes);
    return true;
}

// A raster asset file recoloured through a pixbuf with alpha.
bool show_tinted_file(GtkPicture* picture, const std::filesystem::path& file, const Rgba& tint) {
    // False sends load_image on to the bundle resource of the same name.
    GdkPixbuf* tinted = tinted_pixbuf_from_file(file, tint);
    if (!tinted) return false;
    show_paintable(picture, GDK_PAINTABLE(gdk_texture_new_for_pixbuf(tinted)));
    g_object_unref(tinted);
    return true;
}

// The decoded bytes, recoloured by the tint when there is one; false, and
// the picture as it was, when they are no image.
bool show_encoded(GtkPicture* picture, GBytes* bytes, const std::optional<Rgba>& tint) {
    GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
    if (!texture) return false;
    // Recolouring builds a second texture, so the decoded one is released here; without a tint its
    // reference passes to show_paintable.
    if (tint) {
        const bool shown = show_recoloured_texture(picture, texture, *tint);
        g_object_unref(texture);
        return shown;
    }
    show_paintable(picture, GDK_PAINTABLE(texture));
    return true;
}

// Read as bytes: GDK's own resource loader ends the program on a resource
// that is no image, where this answers false and the look-up goes on.
bool show_resource(GtkPicture* picture, const std::string& path, const std::optional<Rgba>& tint) {
    GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!bytes) return false;
    const bool shown = show_encoded(picture, bytes, tint);
    g_bytes_unref(bytes);
    return shown;
}

void show_record(GtkWidget* widget, const PictureRecord& record) {
    const auto tint = picture_tint(record.tint, record.is_template);
    // Encoded bytes take precedence; a source without them is looked up by name.
    if (const SharedBytes* encoded = record.source.encoded()) {
        load_encoded_image(GTK_PICTURE(widget), *encoded, tint);
        return;
    }
    load_image(GTK_PICTURE(widget), record.source.text(), tint);
}

// Fill covers the area and may crop, Stretch ignores the proportions, and every other mode shows
// the whole image.
GtkContentFit content_fit(ContentMode mode) {
    switch (mode) {
    case ContentMode::Fill: return GTK_CONTENT_FIT_COVER;
    case ContentMode::Stretch: return GTK_CONTENT_FIT_FILL;
    default: return GTK_CONTENT_FIT_CONTAIN;
    }
}

} // namespace

GtkWidget* new_picture(const ImageProps& props) {
    GtkWidget* picture = gtk_picture_new();
    // Decoration until the node's accessibility record names it.
    hide_decoration(picture);
    gtk_picture_set_content_fit(GTK_PICTURE(picture), content_fit(props.content_mode));
    const PictureRecord record{props.source, props.tint, props.is_template};
    // Stored whether or not the load succeeds, so a later update still finds a record to change.
    detail::toolkit_state().images.insert(picture, record);
    show_record(picture, record);
    return picture;
}

// The tint decides before the template flag, as in picture_tint: a template with a literal tint
// does not follow the appearance.
bool PictureRecord::follows_appearance() const {
    if (tint) return !std::holds_alternative<Color::Literal>(tint->form());
    return is_template;
}

bool apply_image_update(GtkWidget* picture, const ImageUpdate& update) {
    // A copy: loading may reach GTK code that touches the records again.
    const auto shown = detail::toolkit_state().images.with_mut(picture, [&](PictureRecord& record) {
        // An update replaces one field and keeps the other, so a new source is shown in the tint
        // already recorded.
        if (const auto* source = std::get_if<image_update::Source>(&update)) record.source = source->source;
        if (const auto* tint = std::get_if<image_update::Tint>(&update)) record.tint = tint->tint;
        return record;
    });
    if (!shown) return false;
    show_record(picture, *shown);
    return true;
}

std::optional<PictureRecord> picture_record(GtkWidget* picture) {
    return detail::toolkit_state().images.get(picture);
}

void refresh_pictures() {
    // The record is fetched again for each widget, and a widget whose record has gone is passed
    // over.
    for (GtkWidget* picture : widgets_in(detail::toolkit_state().images))
        if (const auto record = picture_record(picture); record && record->follows_appearance())
            show_record(picture, *record);
}

// Resolved at each call and not cached, which is what lets refresh_pictures change the colour.
std::optional<Rgba> picture_tint(const std::optional<Color>& tint, bool is_template) {
    if (tint) return tint->resolve();
    if (!is_template) return std::nullopt;
    if (adw_style_manager_get_dark(adw_style_manager_get_default())) return Rgba{1, 1, 1, 1};
    constexpr double grey = 26 / 255.0;
    return Rgba{grey, grey, grey, 1};
}

void load_image(GtkPicture* picture, std::string_view name, std::optional<Rgba> tint) {
    if (const auto svg = find_svg_asset(name)) {
        const std::string path = svg->string();
        // A picture already showing this SVG only changes its tint; the file is neither read nor
        // parsed again.
        if (GdkPaintable* shown = gtk_picture_get_paintable(picture); svg_paintable_has_path(shown, path)) {
            set_svg_tint(shown, tint);
            return;
        }
        if (GdkPaintable* paintable = svg_paintable_new(path, tint)) {
            show_paintable(picture, paintable);
            return;
        }
    }
    // Tinted look-up tries the asset file before the resource, the reverse of set_picture_source.
    // An SVG that was found but did not load also arrives here.
    if (tint && !name.empty()) {
        if (const auto file = find_image_asset(name); file && show_tinted_file(picture, *file, *tint)) return;
        if (show_resource(picture, resource_path(name), tint)) return;
    }
    // Reached without a tint, or when nothing could be recoloured; the image then appears in its
    // own colours.
    set_picture_source(picture, name);
}

void load_encoded_image(GtkPicture* picture, const SharedBytes& encoded, std::optional<Rgba> tint) {
    GBytes* bytes = g_bytes_new(encoded.data(), encoded.size());
    show_encoded(picture, bytes, tint);
    g_bytes_unref(bytes);
}

void set_picture_source(GtkPicture* picture, std::string_view name) {
    // An empty name leaves the current picture in place.
    if (name.empty()) return;
    if (const auto svg = find_svg_asset(name)) {
        if (GdkPaintable* paintable = svg_paintable_new(svg->string(), std::nullopt)) {
            show_paintable(picture, paintable);
            return;
        }
    }
    if (show_resource(picture, resource_path(name), std::nullopt)) return;
    if (const auto file = find_image_asset(name)) gtk_picture_set_filename(picture, file->c_str());
}

GdkPixbuf* tinted_pixbuf_from_file(const std::filesystem::path& file, const Rgba& tint) {
    GdkPixbuf* loaded = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
    if (!loaded) return nullptr;
    // Existing alpha is kept, and an image without any becomes fully opaque, so tinting it gives a
    // solid block of colour. FALSE means that no colour is turned transparent.
    GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
    g_object_unref(loaded);
    if (!with_alpha) return nullptr;
    // Truncates where show_recoloured_texture rounds: 0.5 becomes 127 here and 128 there.
    const auto byte = [](double channel) { return static_cast<std::uint8_t>(std::clamp(channel * 255, 0.0, 255.0)); };
    recolor_pixbuf(with_alpha, byte(tint.red), byte(tint.green), byte(tint.blue));
    return with_alpha;
}

void recolor_pixbuf(GdkPixbuf* pixbuf, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    if (channels <= 3) return;
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    const std::size_t length = gdk_pixbuf_get_byte_length(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
        for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) {
            // Rows may be padded, so the offset uses the stride: with stride 12 and 4 channels,
            // pixel x = 1, y = 2 starts at 2 × 12 + 4 = 28. Straight alpha at offset 28 + 3 is
            // left alone, and no colour needs multiplying by it.
            const std::size_t at = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x * channels);
            if (at + 3 >= length) continue;
            pixels[at] = red;
            pixels[at + 1] = green;
            pixels[at + 2] = blue;
        }
    }
}

} // namespace kuv::gtk::images
