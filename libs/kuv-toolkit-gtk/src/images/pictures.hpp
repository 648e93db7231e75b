// The pictures of image nodes: encoded image bytes, or a named SVG asset as
// vectors, else a raster asset file or an image resource "/kuv/images/{}"
// of the registered bundle, recoloured by a tint (or, for a template, by the appearance's
// foreground). Each picture keeps what it shows, so an appearance change
// or an update can load it again.
#pragma once

#include "picture_record.hpp"

#include <kuv/spec/image_props.hpp>
#include <kuv/spec/color.hpp>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace kuv::gtk::images {

// A new picture for an image node's props.
GtkWidget* new_picture(const ImageProps& props);
// A new source or tint, shown at once. False, and nothing loaded, for a
// widget without a picture record (never a picture, or already gone).
bool apply_image_update(GtkWidget* picture, const ImageUpdate& update);
std::optional<PictureRecord> picture_record(GtkWidget* picture);
// The appearance changed: the pictures that follow it are loaded again,
// the others keep what they show.
void refresh_pictures();

// The tint a picture is drawn in: the given one resolved against the
// palette in force; for a template without one, white when the appearance
// is dark, grey 26/255 when light; else none.
std::optional<Rgba> picture_tint(const std::optional<Color>& tint, bool is_template);

// Shows the named picture recoloured by the tint (none keeps its colours).
// Whatever cannot be found or decoded leaves the picture as it was.
void load_image(GtkPicture* picture, std::string_view name, std::optional<Rgba> tint);
// Shows the decoded bytes recoloured by the tint (none keeps their colours);
// bytes that are no image leave the picture as it was.
void load_encoded_image(GtkPicture* picture, const SharedBytes& encoded, std::optional<Rgba> tint);
// Shows the named picture in its own colours: SVG asset, bundle resource,
// raster asset, the first found.
void set_picture_source(GtkPicture* picture, std::string_view name);

// The image file with an alpha channel added, every pixel in the tint's
// colour (channels × 255, truncated); null when it does not load. The
// caller owns it.
GdkPixbuf* tinted_pixbuf_from_file(const std::filesystem::path& file, const Rgba& tint);

// Every pixel of a pixbuf with an alpha channel takes the colour; its alpha
// stays. Pixbufs without alpha are left unchanged.
void recolor_pixbuf(GdkPixbuf* pixbuf, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

} // namespace kuv::gtk::images
