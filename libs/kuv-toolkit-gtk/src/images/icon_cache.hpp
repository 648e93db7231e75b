// Icons handed to GTK by name wherever possible, so the theme draws them as
// symbolic icons in the widget's foreground: a symbol takes its theme icon,
// else it and SVG assets are rasterised once into black PNGs of a per-user,
// per-executable cache folder on the icon theme's search path. Where no
// name can be made, an image widget is built from the asset.
#pragma once

#include <kuv/base/env.hpp>
#include <kuv/spec/color.hpp>
#include <kuv/spec/symbol.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::gtk::images {

// SipHash-1-3 (keys 0) over the path's components (empty and "." ones
// skipped), then a word of their lengths: stable for one executable path,
// different for another.
std::uint64_t executable_path_hash(std::string_view path);

// base / "kuv" / "symbolic" / 16 hex digits of the executable's hash, where
// base is XDG_CACHE_HOME when it is an absolute path, else HOME/.cache; none
// without either.
std::optional<std::filesystem::path> icon_cache_folder(const env::Reader& env, std::string_view executable);

// The folder of this process, decided once per thread (its absence too),
// created and added to the display's icon search path on first use; none
// without a display.
std::optional<std::filesystem::path> symbolic_icon_cache();

// Makes the display's icon theme rescan its folders.
void refresh_icon_theme();

// "kuv-blank-symbolic", a transparent 20 by 20 icon, when the theme can load it.
std::optional<std::string> blank_icon_name();
// The theme's icon for the symbol, else "kuv-{name}-{hash}-symbolic" from
// the cache (the hash is of the drawing, so a changed drawing never meets a
// stale file); none without a drawing or a display.
std::optional<std::string> symbol_icon_name(Symbol symbol);
// "{name}-symbolic" of the SVG asset, its PNG made again when the SVG is
// newer.
std::optional<std::string> asset_icon_name(std::string_view name);

// A new 20-pixel image of the SVG or raster asset (an existing ".svg" file
// path also works) in the tint, else in the appearance's foreground; null
// when nothing is found or loads.
GtkWidget* asset_icon_image(std::string_view name, std::optional<Rgba> tint);

// The asset of that name as `asset_icon_image` makes it; the theme's icon of
// that name when the program carries no such asset.
GtkWidget* named_icon_image(const std::string& name, std::optional<Rgba> tint);

} // namespace kuv::gtk::images
