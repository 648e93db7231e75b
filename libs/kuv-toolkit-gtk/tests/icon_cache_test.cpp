// Icons reach GTK by name: symbols without a theme icon and SVG assets are
// rasterised once into black PNGs of a per-executable cache folder, made
// again only when their source changed.
#include "gtk_fixture.hpp"
#include "images/icon_cache.hpp"

#include <kuv/testing/scoped_env.hpp>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace icon_cache_test {

namespace images = kuv::gtk::images;
namespace fs = std::filesystem;

// The returned function owns a copy of the map, so it stays usable after the argument is gone. A
// name that is absent answers nullopt while a name mapped to an empty text answers that text,
// which lets the cases tell an unset variable from one that is set but empty.
kuv::env::Reader reader(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional(found->second);
    };
}

TEST(IconCacheFolder, OneFolderPerExecutablePath) {
    EXPECT_EQ(images::executable_path_hash("/opt/ostrel/bin/ostrel"), images::executable_path_hash("/opt/ostrel/bin/ostrel"));
    // Doubled slashes and "." steps do not count: "/opt//ostrel/./bin/ostrel" must land in the
    // same folder as the plain path, or one program started in two ways would fill two caches.
    EXPECT_EQ(images::executable_path_hash("/opt//ostrel/./bin/ostrel"), images::executable_path_hash("/opt/ostrel/bin/ostrel"));
    EXPECT_NE(images::executable_path_hash("/opt/ostrel/bin/ostrel"), images::executable_path_hash("/opt/ostrel/bin/other"));
    // Both paths hold the same letters and differ only in where the slash stands, so a hash that
    // left the separators out would give them one folder.
    EXPECT_NE(images::executable_path_hash("/ab/c"), images::executable_path_hash("/a/bc"));
}

TEST(IconCacheFolder, BaseIsAnAbsoluteCacheHomeElseTheHomeCache) {
    // The hash is padded with zeros to sixteen hexadecimal digits, so the folder's name has one
    // length even for a small hash.
    const std::string digits = fmt::format("{:016x}", images::executable_path_hash("/x/app"));
    EXPECT_EQ(images::icon_cache_folder(reader({{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}}), "/x/app"),
              fs::path("/c/kuv/symbolic") / digits);
    // A relative cache home is passed over: "rel" with HOME at /h gives /h/.cache/kuv/symbolic,
    // not a folder below the working directory.
    EXPECT_EQ(images::icon_cache_folder(reader({{"XDG_CACHE_HOME", "rel"}, {"HOME", "/h"}}), "/x/app"),
              fs::path("/h/.cache/kuv/symbolic") / digits);
    // With an empty cache home and no HOME there is no base left, and the answer is nullopt rather
    // than a relative path.
    EXPECT_EQ(images::icon_cache_folder(reader({{"XDG_CACHE_HOME", ""}}), "/x/app"), std::nullopt);
    EXPECT_EQ(digits.size(), 16U);
}

// The cache folder is decided once per thread: the whole suite shares one
// cache home.
class IconCache : public kuv::gtk::testing::GtkTest {
protected:
    // The variable must stand before the first case asks for an icon, since the folder is not
    // decided again later on the same thread.
    static void SetUpTestSuite() {
        home = std::make_unique<kuv::testing::TempDir>();
        setenv("XDG_CACHE_HOME", home->path().c_str(), 1);
    }
    static void TearDownTestSuite() {
        // The variable goes before its folder does, so nothing that runs later finds the name of a
        // deleted folder.
        unsetenv("XDG_CACHE_HOME");
        home.reset();
    }
    void SetUp() override {
        GtkTest::SetUp();
        // The asset folders and the environment are members, made anew for each case, while the
        // cache home lives for the suite. PNGs written by one case are therefore still there in
        // the next, beside a freshly written mark.svg.
        env.set("KUV_VECTOR_SVG_ROOT", (assets.path() / "svg").string());
        env.set("KUV_IMAGE_ROOT", (assets.path() / "images").string());
        fs::create_directories(assets.path() / "svg");
        fs::create_directories(assets.path() / "images");
        std::ofstream(assets.path() / "svg" / "mark.svg")
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"12\"><rect width=\"24\" height=\"12\" fill=\"#ff0000\"/></svg>";
    }

    static inline std::unique_ptr<kuv::testing::TempDir> home;
    kuv::testing::TempDir assets;
    kuv::testing::ScopedEnv env;
};

// Straight red, green, blue, alpha at (x, y) of a PNG file.
std::array<int, 4> png_pixel(const fs::path& file, int x, int y) {
    // The loader gives null for a file it cannot read. Minus one is no byte value, so that answer
    // differs from every pixel a file can hold.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
    if (!pixbuf) return {-1, -1, -1, -1};
    // Rows may be padded, so the row step comes from the rowstride and not from the width: with
    // four channels and a rowstride of 320, pixel (40, 20) starts at 20 * 320 + 40 * 4 = 6560.
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf);
    // Without an alpha channel the fourth byte belongs to the next pixel, so 255 is answered in
    // its place.
    const std::array<int, 4> pixel{p[0], p[1], p[2], gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 255};
    g_object_unref(pixbuf);
    return pixel;
}

TEST_F(IconCache, TheFolderIsUnderTheCacheHomeAndOnTheThemesSearchPath) {
    const auto folder = images::symbolic_icon_cache();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->parent_path(), home->path() / "kuv" / "symbolic");
    EXPECT_TRUE(fs::is_directory(*folder));
}

TEST_F(IconCache, ASymbolWithoutAThemeIconIsCachedOnceAsABlackPng) {
    const auto name = images::symbol_icon_name(kuv::Symbol::Circle);
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->starts_with("kuv-circle-"));
    EXPECT_TRUE(name->ends_with("-symbolic"));
    const fs::path file = *images::symbolic_icon_cache() / (*name + ".symbolic.png");
    ASSERT_TRUE(fs::exists(file));
    GdkPixbuf* icon = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(std::max(gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon)), 80);
    int drawn = 0, coloured = 0;
    for (int y = 0; y < gdk_pixbuf_get_height(icon); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(icon); ++x) {
            const auto pixel = png_pixel(file, x, y);
            if (pixel[3] == 255) ++drawn;
            // The three channels joined by "or" are zero only when each of them is. Pixels of
            // alpha 0 are left out, as their colour is not seen.
            if (pixel[3] != 0 && (pixel[0] | pixel[1] | pixel[2]) != 0) ++coloured;
        }
    g_object_unref(icon);
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(coloured, 0);
    EXPECT_EQ(png_pixel(file, 0, 0)[3], 0);

    // An existing file is kept; a deleted one is written again.
    const auto written = fs::last_write_time(file);
    // The time is moved back an hour so that a rewrite would show: a file written again would
    // carry the present time.
    fs::last_write_time(file, written - std::chrono::hours(1));
    EXPECT_EQ(images::symbol_icon_name(kuv::Symbol::Circle), name);
    EXPECT_EQ(fs::last_write_time(file), written - std::chrono::hours(1));
    // The name alone is not enough for a cached answer: with the file gone, asking again must
    // bring it back under the same name.
    fs::remove(file);
    EXPECT_EQ(images::symbol_icon_name(kuv::Symbol::Circle), name);
    EXPECT_TRUE(fs::exists(file));

    EXPECT_EQ(images::symbol_icon_name(kuv::Symbol::Text), std::nullopt);  // no drawing
}

TEST_F(IconCache, AnAssetIconIsMadeAgainOnlyWhenTheSvgIsNewer) {
    EXPECT_EQ(images::asset_icon_name("mark"), "mark-symbolic");
    const fs::path png = *images::symbolic_icon_cache() / "mark-symbolic.symbolic.png";
    const fs::path svg = assets.path() / "svg" / "mark.svg";
    ASSERT_TRUE(fs::exists(png));
    // The source rectangle is red, so opaque black here shows that its shape was kept and its
    // colour was not.
    EXPECT_EQ(png_pixel(png, 40, 20), (std::array<int, 4>{0, 0, 0, 255}));

    const auto svg_time = fs::last_write_time(svg);
    // Equal times count as up to date. The SVG is then broken with its old time put back, so
    // success can only come from the PNG already there; five seconds more on the SVG force a new
    // attempt, which fails.
    fs::last_write_time(png, svg_time);
    fs::remove(svg);
    std::ofstream(svg) << "<svg";  // unreadable now, but the PNG is as new as it was
    fs::last_write_time(svg, svg_time);
    EXPECT_EQ(images::asset_icon_name("mark"), "mark-symbolic");
    fs::last_write_time(svg, svg_time + std::chrono::seconds(5));
    EXPECT_EQ(images::asset_icon_name("mark"), std::nullopt);  // made again, and that failed

    EXPECT_EQ(images::asset_icon_name(""), std::nullopt);
    EXPECT_EQ(images::asset_icon_name("missing"), std::nullopt);
}

TEST_F(IconCache, TheBlankIconIsTransparent) {
    EXPECT_EQ(images::blank_icon_name(), "kuv-blank-symbolic");
    const fs::path file = *images::symbolic_icon_cache() / "kuv-blank-symbolic.symbolic.png";
    EXPECT_EQ(png_pixel(file, 10, 10), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(IconCache, AssetImagesComeFromSvgAssetsSvgFilesAndRasterAssets) {
    GtkWidget* svg = images::asset_icon_image("mark", std::nullopt);
    ASSERT_TRUE(GTK_IS_IMAGE(svg));
    GdkPaintable* fitted = gtk_image_get_paintable(GTK_IMAGE(svg));
    // The 24 by 12 drawing is fitted to 20 with its shape kept: 20 wide and 12 * 20 / 24 = 10
    // high.
    EXPECT_EQ(gdk_paintable_get_intrinsic_width(fitted), 20);
    EXPECT_EQ(gdk_paintable_get_intrinsic_height(fitted), 10);
    // A new widget starts with a floating reference. Sinking it makes the reference the caller's
    // own, and the unref then frees the image.
    g_object_ref_sink(svg);
    g_object_unref(svg);

    const fs::path direct = assets.path() / "loose.svg";
    fs::copy_file(assets.path() / "svg" / "mark.svg", direct);
    GtkWidget* by_path = images::asset_icon_image(direct.string(), kuv::Rgba{0, 0, 1, 1});
    EXPECT_NE(by_path, nullptr);
    if (by_path) g_object_unref(g_object_ref_sink(by_path));
    // Only the case of the ending differs from the copy before, which shows that the SVG ending is
    // matched exactly.
    const fs::path capitals = assets.path() / "loose.SVG";
    fs::copy_file(direct, capitals);
    // Not taken as an SVG: only the raster lookup finds the file, as pixels.
    GtkWidget* not_svg = images::asset_icon_image(capitals.string(), std::nullopt);
    ASSERT_TRUE(GTK_IS_IMAGE(not_svg));
    EXPECT_TRUE(GDK_IS_TEXTURE(gtk_image_get_paintable(GTK_IMAGE(not_svg))));
    g_object_unref(g_object_ref_sink(not_svg));

    GdkPixbuf* dot = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
    // The fill colour is read as red, green, blue, alpha, so this is opaque red.
    gdk_pixbuf_fill(dot, 0xff0000ff);
    ASSERT_TRUE(gdk_pixbuf_save(dot, (assets.path() / "images" / "dot.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(dot);
    GtkWidget* raster = images::asset_icon_image("dot", std::nullopt);
    ASSERT_TRUE(GTK_IS_IMAGE(raster));
    EXPECT_EQ(gtk_image_get_pixel_size(GTK_IMAGE(raster)), 20);
    g_object_unref(g_object_ref_sink(raster));
    EXPECT_EQ(images::asset_icon_image("missing", std::nullopt), nullptr);
}

} // namespace icon_cache_test
