// The application's own font files: found in a fonts folder beside the
// executable (or the folder KUV_FONT_ROOT names), registered with
// fontconfig before the application starts, and checked against the
// families Pango lists once the main window exists.
#pragma once

#include <kuv/base/env.hpp>

#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuv::gtk {

// The first directory of: KUV_FONT_ROOT, then "../Resources/fonts",
// "Resources/fonts" and "fonts" in the executable's folder.
std::optional<std::filesystem::path> font_root(const env::Reader& env = env::process_reader(),
                                               const std::optional<std::filesystem::path>& executable_dir =
                                                   std::nullopt);

// The ".ttf", ".otf" and ".ttc" files (any letter case) directly in the
// folder, sorted by path; empty when there is no folder.
std::vector<std::filesystem::path> font_files(const std::optional<std::filesystem::path>& root);

struct FontNames {
    std::string family;
    std::optional<std::string> postscript_name;
    friend bool operator==(const FontNames&, const FontNames&) = default;
};

// The names of the first font in an OpenType or TrueType file (or
// collection): the typographic family, else the family; none for a file
// without a usable name table.
std::optional<FontNames> read_font_names(std::span<const std::uint8_t> file);

// Adds every file of `font_files(font_root())` to fontconfig's application
// fonts; a file that fontconfig refuses is logged and skipped.
void register_application_fonts();

// Warns about each bundled family that the widget's Pango context does not
// list, since labels asking for it would fall back to the default face.
void check_font_families(GtkWidget* widget);

} // namespace kuv::gtk
