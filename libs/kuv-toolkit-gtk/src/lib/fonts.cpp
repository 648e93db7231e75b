/*
 * Finds the fonts shipped with the application, registers them with fontconfig and later checks
 * that Pango lists them. font_root picks the folder and font_files lists it, for both
 * register_application_fonts and check_font_families. Registration has to come before the check,
 * which compares each file's own family name with the families Pango knows. Problems with a font
 * end in a log warning or a skipped file, and the other fonts are still handled.
 */
#include "log_targets.hpp"

#include <kuv/base/log.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/toolkit-gtk/fonts.hpp>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kuv::gtk {
namespace {

// None when the link can't be read; font_root then finds no folder unless KUV_FONT_ROOT names one.
std::optional<std::filesystem::path> executable_folder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return executable.parent_path();
}

bool is_existing_directory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool is_font_extension(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // The extension includes its dot, so four bytes are the dot and three letters: ".TTF" passes
    // as "ttf", ".woff" is refused.
    if (extension.size() != 4 || !utf8::is_valid(extension)) return false;
    std::string lower;
    for (const char c : extension.substr(1)) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower == "ttf" || lower == "otf" || lower == "ttc";
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

// An empty file gives an empty vector, not none; read_font_names refuses it for being under 4
// bytes.
std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return bytes;
}

std::vector<std::string> pango_families(GtkWidget* widget) {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_context_list_families(gtk_widget_get_pango_context(widget), &families, &count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(pango_font_family_get_name(families[i]));
    // Only the array is ours to free; the families belong to Pango, and their names have been
    // copied.
    g_free(families);
    return names;
}

} // namespace

// A KUV_FONT_ROOT that isn't valid UTF-8 or an existing folder is passed over without a message,
// and the folders by the executable are tried in order. A given executable_dir takes the place of
// the running program's own folder.
std::optional<std::filesystem::path> font_root(const env::Reader& env,
                                               const std::optional<std::filesystem::path>& executable_dir) {
    if (const auto named = env("KUV_FONT_ROOT"); named && utf8::is_valid(*named) && is_existing_directory(*named))
        return std::filesystem::path(*named);
    const auto folder = executable_dir ? executable_dir : executable_folder();
    if (!folder) return std::nullopt;
    for (const char* candidate : {"../Resources/fonts", "Resources/fonts", "fonts"}) {
        auto path = *folder / candidate;
        if (is_existing_directory(path)) return path;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> font_files(const std::optional<std::filesystem::path>& root) {
    std::vector<std::filesystem::path> files;
    if (!root) return files;
    std::error_code error;
    // Lists this folder only, not those below it. An error while stepping ends the loop and keeps
    // the files found so far.
    for (std::filesystem::directory_iterator it(*root, error), end; !error && it != end; it.increment(error)) {
        // Kept apart from error, so an entry whose kind can't be read is skipped and doesn't end
        // the loop.
        std::error_code kind_error;
        if (!it->is_regular_file(kind_error) || !is_font_extension(it->path())) continue;
        files.push_back(it->path());
    }
    // A directory is listed in no fixed order; sorting makes registration and warnings run in the
    // same order each time.
    std::sort(files.begin(), files.end());
    return files;
}

void register_application_fonts() {
    for (const auto& path : font_files(font_root())) {
        const std::string text = path.string();
        // Fontconfig takes a C string, which would end at an embedded null and name another file.
        if (text.find('\0') != std::string::npos) continue;
        // The null configuration means fontconfig's current one.
        if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(text.c_str())))
            log::warn(detail::kToolkitLog, "could not register bundled font {}", text);
    }
}

// Only reports and changes nothing. Files that can't be read or give no names are skipped
// silently, and for a collection only its first font is checked, as read_font_names reads no
// other.
void check_font_families(GtkWidget* widget) {
    const auto files = font_files(font_root());
    if (files.empty()) return;
    const auto known = pango_families(widget);
    for (const auto& path : files) {
        const auto bytes = read_file(path);
        if (!bytes) continue;
        const auto names = read_font_names(*bytes);
        if (!names) continue;
        const bool listed = std::any_of(known.begin(), known.end(), [&](const std::string& family) {
            return equal_ignoring_ascii_case(family, names->family);
        });
        if (!listed)
            log::warn(detail::kToolkitLog,
                      "bundled font family {} ({}) did not register with Pango — labels using it will fall back to "
                      "the default face",
                      names->family, path.string());
    }
}

} // namespace kuv::gtk
