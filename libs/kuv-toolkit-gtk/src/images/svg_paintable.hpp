// SVG documents shown as vectors ("KuvSvgPaintable", a GdkPaintable that
// keeps the parsed document and draws it at whatever size GTK asks for,
// optionally recoloured to one tint) and rendered once into pixels for
// caches. Paintables made from one file share its parsed document while
// the file's bytes stay the same.
#pragma once

#include <kuv/spec/color.hpp>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <optional>
#include <string_view>

namespace kuv::gtk::images {

// A new paintable of the file (caller owns it), or null when the file does
// not load ("SVG load failed for {}: {}" is logged) or has no usable size.
// Without a fit target it has the document's intrinsic size; with one it is
// scaled so that its larger side is the target.
GdkPaintable* svg_paintable_new(std::string_view path, std::optional<Rgba> tint,
                                std::optional<double> fit_target = std::nullopt);
bool is_svg_paintable(GdkPaintable* paintable);
// Whether the paintable was made from exactly this path.
bool svg_paintable_has_path(GdkPaintable* paintable, std::string_view path);
// Replaces the tint (none draws the document's own colours) and redraws;
// the size stays.
void set_svg_tint(GdkPaintable* paintable, std::optional<Rgba> tint);

// The document rendered so that its larger side is `target` pixels: RGBA
// with straight alpha, rows of width × 4 bytes (caller owns it); null when
// the data does not parse or render.
GdkPixbuf* rasterize_svg(std::string_view data, int target);

} // namespace kuv::gtk::images
