/*
 * Turns symbols and SVG assets into icon names that GTK can load, by rasterising drawings into
 * black PNGs in a cache folder and adding that folder to the icon theme's search path. The name
 * functions share one pattern: get the folder, write the PNG if it is missing or out of date, make
 * the theme rescan, then return the name only if it can be loaded. A failure at any of these steps
 * yields no name. The image functions bypass the cache and build a widget straight from the asset,
 * in a given colour.
 */
#include "icon_cache.hpp"

#include "button_content.hpp"
#include "pictures.hpp"
#include "svg_paintable.hpp"

#include <kuv/base/fnv1a.hpp>
#include <kuv/spec/assets.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace kuv::gtk::images {
namespace {

// Four times the 20 pixels icons are shown at, so a PNG drawn somewhat larger is still scaled
// down. Changing this does not redraw PNGs already cached: neither their names nor the freshness
// checks depend on the size.
constexpr int cache_icon_pixels = 80;
constexpr int icon_pixels = 20;

class SipHash13 final {
public:
    void add(std::string_view bytes) {
        for (const char byte : bytes) add_byte(static_cast<std::uint8_t>(byte));
    }
    void add_word(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) add_byte(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    // The tail holds at most seven bytes here, since add_byte compresses at eight, so the top byte
    // is free for the length modulo 256. After 11 bytes, three sit in the tail and the top byte is
    // 0x0b. This changes the state, so call it once, after the last add.
    std::uint64_t finish() {
        const std::uint64_t last = m_tail | (static_cast<std::uint64_t>(m_length & 0xff) << 56);
        compress(last);
        m_v[2] ^= 0xff;
        for (int i = 0; i < 3; ++i) round();
        return m_v[0] ^ m_v[1] ^ m_v[2] ^ m_v[3];
    }

private:
    // Bytes fill the tail from the low end, so the result does not depend on the machine's byte
    // order or on how the input was split between calls to add.
    void add_byte(std::uint8_t byte) {
        m_tail |= static_cast<std::uint64_t>(byte) << (8 * (m_length % 8));
        if (++m_length % 8 == 0) {
            compress(m_tail);
            m_tail = 0;
        }
    }
    void compress(std::uint64_t block) {
        m_v[3] ^= block;
        round();
        m_v[0] ^= block;
    }
    void round() {
        auto& [v0, v1, v2, v3] = m_v;
        v0 += v1, v1 = std::rotl(v1, 13), v1 ^= v0, v0 = std::rotl(v0, 32);
        v2 += v3, v3 = std::rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = std::rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = std::rotl(v1, 17), v1 ^= v2, v2 = std::rotl(v2, 32);
    }

    std::array<std::uint64_t, 4> m_v{0x736f6d6570736575ULL, 0x646f72616e646f6dULL, 0x6c7967656e657261ULL,
                                     0x7465646279746573ULL};
    std::uint64_t m_tail = 0;
    std::uint64_t m_length = 0;
};

// The theme belongs to the display; callers must not unref it.
GtkIconTheme* display_icon_theme() {
    GdkDisplay* display = gdk_display_get_default();
    return display ? gtk_icon_theme_get_for_display(display) : nullptr;
}

// GTK 4.8 loads icons lying directly in a search-path folder but does not
// count them in `gtk_icon_theme_has_icon`: a cache file of ours, in a
// folder on the path, is loadable when it exists.
std::optional<std::string> if_theme_has(const std::string& name, const std::filesystem::path& cache_file) {
    GtkIconTheme* theme = display_icon_theme();
    if (!theme) return std::nullopt;
    std::error_code error;
    if (gtk_icon_theme_has_icon(theme, name.c_str()) || std::filesystem::exists(cache_file, error)) return name;
    return std::nullopt;
}

// Steps run in order of dependence: the folder's name needs the executable's path, and the folder
// is created before the theme is told to search it. Any failure gives none, which
// symbolic_icon_cache then remembers for the thread.
std::optional<std::filesystem::path> first_cache_folder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    auto folder = icon_cache_folder(env::process_reader(), executable.string());
    if (!folder) return std::nullopt;
    std::filesystem::create_directories(*folder, error);
    if (error) return std::nullopt;
    GtkIconTheme* theme = display_icon_theme();
    if (!theme) return std::nullopt;
    gtk_icon_theme_add_search_path(theme, folder->c_str());
    return folder;
}

// Black where the icon is drawn, as the theme expects of symbolic PNGs.
bool save_symbolic_png(GdkPixbuf* pixbuf, const std::filesystem::path& file) {
    // This makes a copy, so the recolouring below leaves the caller's pixbuf untouched; the caller
    // still owns and frees its own.
    GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    if (!with_alpha) return false;
    recolor_pixbuf(with_alpha, 0, 0, 0);
    const bool saved = gdk_pixbuf_save(with_alpha, file.c_str(), "png", nullptr, nullptr) != FALSE;
    g_object_unref(with_alpha);
    if (saved) refresh_icon_theme();
    return saved;
}

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A missing PNG sets png_error and so counts as out of date, which is how the first rasterisation
// is triggered. Equal times count as current.
bool png_is_current(const std::filesystem::path& svg, const std::filesystem::path& png) {
    std::error_code svg_error, png_error;
    const auto svg_time = std::filesystem::last_write_time(svg, svg_error);
    const auto png_time = std::filesystem::last_write_time(png, png_error);
    return !svg_error && !png_error && png_time >= svg_time;
}

std::optional<std::string> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

GtkWidget* image_of_texture(GdkPixbuf* pixbuf) {
    GdkTexture* texture = gdk_texture_new_for_pixbuf(pixbuf);
    GtkWidget* image = gtk_image_new_from_paintable(GDK_PAINTABLE(texture));
    // The image widget holds its own reference to the texture.
    g_object_unref(texture);
    gtk_image_set_pixel_size(GTK_IMAGE(image), icon_pixels);
    return image;
}

} // namespace

// Components are hashed back to back without a separator, so "ab/c" and "a/bc" feed in the same
// bytes; the lengths word tells them apart. Each length is added and the sum rotated right by two,
// which makes order matter: lengths 2, 1 give 0x6000000000000000 and 1, 2 give 0x9000000000000000.
// "/usr//bin/./app" hashes like "/usr/bin/app". Changing any of this moves every executable to a
// new cache folder.
std::uint64_t executable_path_hash(std::string_view path) {
    SipHash13 hash;
    std::uint64_t lengths = 0;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (component.empty() || component == ".") continue;
        hash.add(component);
        lengths = std::rotr(lengths + component.size(), 2);
    }
    hash.add_word(lengths);
    return hash.finish();
}

// A relative or empty XDG_CACHE_HOME is passed over in favour of HOME. The hash is padded with
// zeros to 16 digits, so folder names have one fixed length.
std::optional<std::filesystem::path> icon_cache_folder(const env::Reader& env, std::string_view executable) {
    std::filesystem::path base;
    if (const auto cache = env("XDG_CACHE_HOME"); cache && cache->starts_with('/')) base = *cache;
    else if (const auto home = env("HOME")) base = std::filesystem::path(*home) / ".cache";
    else return std::nullopt;
    return base / "kuv" / "symbolic" / fmt::format("{:016x}", executable_path_hash(executable));
}

std::optional<std::filesystem::path> symbolic_icon_cache() {
    static thread_local const std::optional<std::filesystem::path> folder = first_cache_folder();
    return folder;
}

void refresh_icon_theme() {
    GtkIconTheme* theme = display_icon_theme();
    if (!theme) return;
    // GTK ignores a search path equal to the one it has, and would not
    // look at the folders again: the list is changed and set back.
    char** paths = gtk_icon_theme_get_search_path(theme);
    // `paths` is a copy owned here, so it survives the list being emptied and must be freed after
    // it is set back.
    const char* const none[] = {nullptr};
    gtk_icon_theme_set_search_path(theme, none);
    gtk_icon_theme_set_search_path(theme, paths);
    g_strfreev(paths);
}

std::optional<std::string> blank_icon_name() {
    const auto folder = symbolic_icon_cache();
    if (!folder) return std::nullopt;
    const auto file = *folder / "kuv-blank-symbolic.symbolic.png";
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        GdkPixbuf* blank = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon_pixels, icon_pixels);
        // A new pixbuf's memory is not cleared, so the fill is what makes each pixel transparent.
        gdk_pixbuf_fill(blank, 0);
        const bool saved = gdk_pixbuf_save(blank, file.c_str(), "png", nullptr, nullptr) != FALSE;
        g_object_unref(blank);
        if (!saved) return std::nullopt;
        refresh_icon_theme();
    }
    return if_theme_has("kuv-blank-symbolic", file);
}

// The low 32 bits of the drawing's hash go into the name, so a hash ending in 9abcdef0 gives
// "kuv-…-9abcdef0-symbolic". Because a changed drawing gets another name, checking that the file
// exists is enough and no times are compared. The file adds ".symbolic.png", which GTK leaves out
// of the icon name.
std::optional<std::string> symbol_icon_name(Symbol symbol) {
    if (auto themed = themed_symbol_icon(symbol)) return themed;
    const auto document = symbol_svg(symbol);
    const auto folder = symbolic_icon_cache();
    if (!document || !folder) return std::nullopt;
    const std::string name = fmt::format("kuv-{}-{:08x}-symbolic", lower_ascii(symbol_name(symbol)),
                                         Fnv1a::of(*document) & 0xffffffffU);
    const auto file = *folder / (name + ".symbolic.png");
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        GdkPixbuf* pixbuf = rasterize_svg(*document, cache_icon_pixels);
        if (!pixbuf) return std::nullopt;
        const bool saved = save_symbolic_png(pixbuf, file);
        g_object_unref(pixbuf);
        if (!saved) return std::nullopt;
    }
    return if_theme_has(name, file);
}

std::optional<std::string> asset_icon_name(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto svg = find_svg_asset(name);
    const auto folder = symbolic_icon_cache();
    if (!svg || !folder) return std::nullopt;
    const std::string icon = std::string(name) + "-symbolic";
    const auto file = *folder / (icon + ".symbolic.png");
    // Unlike a symbol's, this file name carries no hash of the drawing, so the files' times decide
    // whether it is redrawn.
    if (!png_is_current(*svg, file)) {
        const auto document = read_file(*svg);
        if (!document) return std::nullopt;
        GdkPixbuf* pixbuf = rasterize_svg(*document, cache_icon_pixels);
        if (!pixbuf) return std::nullopt;
        const bool saved = save_symbolic_png(pixbuf, file);
        g_object_unref(pixbuf);
        if (!saved) return std::nullopt;
    }
    return if_theme_has(icon, file);
}

// Looks for an SVG asset first, then takes the name as a path to an ".svg" file, then tries a
// raster asset. An SVG that is found but doesn't load gives null at once, without trying the
// raster asset.
GtkWidget* asset_icon_image(std::string_view name, std::optional<Rgba> tint) {
    const Rgba colour = tint ? *tint : *picture_tint(std::nullopt, true);
    std::optional<std::filesystem::path> svg = find_svg_asset(name);
    std::error_code error;
    if (const std::filesystem::path direct(name);
        !svg && direct.extension() == ".svg" && std::filesystem::is_regular_file(direct, error))
        svg = direct;
    if (svg) {
        GdkPaintable* paintable = svg_paintable_new(svg->string(), colour, icon_pixels);
        if (!paintable) return nullptr;
        GtkWidget* image = gtk_image_new_from_paintable(paintable);
        g_object_unref(paintable);
        gtk_widget_set_halign(image, GTK_ALIGN_CENTER);
        gtk_widget_set_valign(image, GTK_ALIGN_CENTER);
        return image;
    }
    const auto file = find_image_asset(name);
    if (!file) return nullptr;
    GdkPixbuf* with_alpha = tinted_pixbuf_from_file(*file, colour);
    if (!with_alpha) return nullptr;
    GtkWidget* image = image_of_texture(with_alpha);
    g_object_unref(with_alpha);
    return image;
}

// The fallback also covers an asset that was found but failed to load. The tint is not applied to
// the theme's icon.
GtkWidget* named_icon_image(const std::string& name, std::optional<Rgba> tint) {
    if (GtkWidget* image = asset_icon_image(name, tint)) return image;
    return gtk_image_new_from_icon_name(name.c_str());
}

} // namespace kuv::gtk::images
