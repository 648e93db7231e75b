// SVG documents become paintables of their intrinsic (or fitted) size that
// draw in their own colours or one tint, and pixel buffers for caches.
#include "draw/widget_capture.hpp"
#include "gtk_fixture.hpp"
#include "images/svg_paintable.hpp"
#include "png_picture.hpp"

#include <kuv/testing/scoped_env.hpp>

#include <adwaita.h>

#include <fstream>
#include <string>
#include <vector>

namespace svg_paintable_test {

using kuv::gtk::testing::GtkTest;
using kuv::gtk::testing::run_until;
namespace images = kuv::gtk::images;

// Each test varies the size attributes of a one-rectangle document, since the rectangle covers
// 100% of whatever size they give. The fixture's write puts the text in a temporary folder and
// returns the path for svg_paintable_new; rasterize_svg takes the document text itself and needs
// no file. Results are then checked through GDK's size queries, through captured widget pixels or
// through the raw bytes of a pixbuf. Paintables and pixbufs come back as references the test owns,
// so each one is dropped with g_object_unref.
std::string red_square(const std::string& size_attributes) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size_attributes +
           "><rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#ff0000\"/></svg>";
}

class SvgPaintable : public GtkTest {
protected:
    // The stream is a temporary, so the file is flushed and closed before the path is returned for
    // loading. Writing a name a second time replaces the old contents, which the rewriting test
    // depends on.
    std::string write(const std::string& name, const std::string& document) {
        const auto path = folder.path() / name;
        std::ofstream(path) << document;
        return path.string();
    }
    kuv::testing::TempDir folder;
};

TEST_F(SvgPaintable, SizesComeFromTheDocumentOrItsViewBoxAndFitToATarget) {
    struct Case {
        std::string name;
        std::string size;
        std::optional<double> fit;
        int width, height;
        double ratio;
    };
    // The fit is the length of the larger side, and the other side follows: 100 by 50 fitted to 20
    // is scaled by 0.2 to 20 by 10. Whole sizes round up, but the ratio keeps the exact numbers:
    // 10.2 by 3 reports 11 by 3 with a ratio of 10.2 / 3 = 3.4, not 11 / 3.
    const std::vector<Case> cases{
        {"own size", "width=\"100\" height=\"50\"", std::nullopt, 100, 50, 2.0},
        {"view box only", "viewBox=\"0 0 30 60\"", std::nullopt, 30, 60, 0.5},
        {"square fitted", "width=\"24\" height=\"24\"", 20.0, 20, 20, 1.0},
        {"wide fitted", "width=\"100\" height=\"50\"", 20.0, 20, 10, 2.0},
        {"fraction rounds up", "width=\"10.2\" height=\"3\"", std::nullopt, 11, 3, 3.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write the same a.svg, so each pass also needs the loader to take the new
        // contents and not those of the case before.
        GdkPaintable* paintable = images::svg_paintable_new(write("a.svg", red_square(c.size)), std::nullopt, c.fit);
        ASSERT_NE(paintable, nullptr);
        EXPECT_EQ(gdk_paintable_get_intrinsic_width(paintable), c.width);
        EXPECT_EQ(gdk_paintable_get_intrinsic_height(paintable), c.height);
        EXPECT_NEAR(gdk_paintable_get_intrinsic_aspect_ratio(paintable), c.ratio, 1e-6);
        // Equality rules out GDK_PAINTABLE_STATIC_CONTENTS as well: the size is fixed for good,
        // but a change of tint may alter the contents.
        EXPECT_EQ(gdk_paintable_get_flags(paintable), GDK_PAINTABLE_STATIC_SIZE);
        g_object_unref(paintable);
    }
}

TEST_F(SvgPaintable, DocumentsWithoutAUsableSizeOrThatDoNotLoadGiveNone) {
    // With no width, height or view box there is nothing to take a size from, and the rectangle's
    // percentages do not help.
    EXPECT_EQ(images::svg_paintable_new(write("none.svg", red_square("")), std::nullopt), nullptr);
    EXPECT_EQ(images::svg_paintable_new(write("zero.svg", red_square("width=\"0\" height=\"10\"")), std::nullopt), nullptr);
    EXPECT_EQ(images::svg_paintable_new(write("broken.svg", "<svg"), std::nullopt), nullptr);
    EXPECT_EQ(images::svg_paintable_new((folder.path() / "missing.svg").string(), std::nullopt), nullptr);
    // The explicit length of 7 keeps the zero byte inside the string; built from the literal alone
    // it would end after "a".
    EXPECT_EQ(images::svg_paintable_new(std::string("a\0b.svg", 7), std::nullopt), nullptr);
}

TEST_F(SvgPaintable, AFileWrittenAgainGivesLaterPaintablesItsNewDocumentAndEarlierOnesKeepTheirs) {
    const std::string path = write("b.svg", red_square("width=\"10\" height=\"10\""));
    // Both early paintables stay referenced until the end, so the file is rewritten while they are
    // alive and must not change under them.
    GdkPaintable* first = images::svg_paintable_new(path, std::nullopt);
    GdkPaintable* same = images::svg_paintable_new(path, std::nullopt);
    // As long as the first, so only the bytes tell the two apart.
    write("b.svg", red_square("width=\"20\" height=\"20\""));
    GdkPaintable* rewritten = images::svg_paintable_new(path, std::nullopt);
    ASSERT_TRUE(first && same && rewritten);
    EXPECT_EQ(gdk_paintable_get_intrinsic_width(first), 10);
    EXPECT_EQ(gdk_paintable_get_intrinsic_width(same), 10);
    EXPECT_EQ(gdk_paintable_get_intrinsic_width(rewritten), 20);
    for (GdkPaintable* paintable : {first, same, rewritten}) g_object_unref(paintable);
}

TEST_F(SvgPaintable, ThePathIsRememberedByteForByte) {
    const std::string path = write("same.svg", red_square("width=\"4\" height=\"4\""));
    GdkPaintable* paintable = images::svg_paintable_new(path, std::nullopt);
    ASSERT_NE(paintable, nullptr);
    EXPECT_TRUE(images::svg_paintable_has_path(paintable, path));
    // One trailing space is enough to make a different path: nothing is trimmed before the
    // comparison.
    EXPECT_FALSE(images::svg_paintable_has_path(paintable, path + " "));
    g_object_unref(paintable);
}

TEST_F(SvgPaintable, APictureDrawsTheDocumentInItsColoursOrInTheTint) {
    // The scheme belongs to the process-wide style manager, so it is pinned for this test and set
    // back to the default in its last line.
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
    GtkWidget* window = gtk_window_new();
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_window_set_child(GTK_WINDOW(window), fixed);
    GtkWidget* plain = gtk_picture_new();
    GtkWidget* tinted = gtk_picture_new();
    // GtkFixed gives its children the size they ask for, so the request decides the 40 by 40 area.
    // The 10-point document is scaled up to fill it, which puts pixel (20, 20) well inside the
    // square.
    for (GtkWidget* picture : {plain, tinted}) gtk_widget_set_size_request(picture, 40, 40);
    gtk_fixed_put(GTK_FIXED(fixed), plain, 0, 0);
    gtk_fixed_put(GTK_FIXED(fixed), tinted, 50, 0);
    const std::string path = write("square.svg", red_square("width=\"10\" height=\"10\""));
    GdkPaintable* own = images::svg_paintable_new(path, std::nullopt);
    // The same file serves both pictures, so the difference in colour can come only from the tint,
    // here blue at half opacity over a red fill.
    GdkPaintable* blue = images::svg_paintable_new(path, kuv::Rgba{0, 0, 1, 0.5});
    gtk_picture_set_paintable(GTK_PICTURE(plain), own);
    gtk_picture_set_paintable(GTK_PICTURE(tinted), blue);
    gtk_window_present(GTK_WINDOW(window));
    // Being mapped is not enough: the width shows that layout has run, and the wait for a frame
    // after it gives the capture something drawn to read.
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(tinted) && gtk_widget_get_width(tinted) == 40; }));
    ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(tinted));

    const auto own_png = kuv::gtk::draw::capture_png(plain, std::nullopt);
    const auto tinted_png = kuv::gtk::draw::capture_png(tinted, std::nullopt);
    ASSERT_TRUE(own_png && tinted_png);
    const kuv::gtk::testing::Picture own_picture(*own_png), tinted_picture(*tinted_png);
    EXPECT_EQ(own_picture.at(20, 20), (std::array<int, 4>{255, 0, 0, 255}));
    const auto half_blue = tinted_picture.at(20, 20);
    EXPECT_EQ(half_blue[0], 0);
    EXPECT_EQ(half_blue[1], 0);
    // The colour read back is multiplied by its alpha: full blue at 0.5 gives 255 * 0.5 = 127.5 in
    // both the blue and the alpha channel, and the tolerance of 1 covers the rounding.
    EXPECT_NEAR(half_blue[2], 128, 1);
    EXPECT_NEAR(half_blue[3], 128, 1);

    // A new tint keeps the size and redraws.
    images::set_svg_tint(blue, kuv::Rgba{0, 1, 0, 1});
    ASSERT_TRUE(kuv::gtk::testing::run_to_next_frame(tinted));
    const auto green_png = kuv::gtk::draw::capture_png(tinted, std::nullopt);
    ASSERT_TRUE(green_png);
    EXPECT_EQ(kuv::gtk::testing::Picture(*green_png).at(20, 20), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(gdk_paintable_get_intrinsic_width(blue), 10);

    // Each picture holds its own reference to its paintable, so the test can give up its two
    // before the window is destroyed.
    g_object_unref(own);
    g_object_unref(blue);
    gtk_window_destroy(GTK_WINDOW(window));
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
}

TEST_F(SvgPaintable, RasterisingFitsTheLargerSideAndUnpremultipliesTheAlpha) {
    struct Case {
        std::string size;
        int width, height;
    };
    // The larger side becomes 80 even when that enlarges the document: 48 by 24 is scaled by 80 /
    // 48, giving 80 by 40.
    for (const Case& c : std::vector<Case>{{"width=\"24\" height=\"24\"", 80, 80}, {"width=\"48\" height=\"24\"", 80, 40}}) {
        SCOPED_TRACE(c.size);
        GdkPixbuf* pixbuf = images::rasterize_svg(red_square(c.size), 80);
        ASSERT_NE(pixbuf, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), c.width);
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), c.height);
        // GdkPixbuf allows padding at the end of a row; these buffers must have none, so a row is
        // exactly four bytes for each pixel.
        EXPECT_EQ(gdk_pixbuf_get_rowstride(pixbuf), c.width * 4);
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
        // Pixel (10, 10) is ten rows down and ten pixels along: for a width of 80 that is byte 10
        // * 320 + 40 = 3240.
        const guchar* pixel = gdk_pixbuf_get_pixels(pixbuf) + 10 * gdk_pixbuf_get_rowstride(pixbuf) + 10 * 4;
        EXPECT_EQ((std::array<int, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::array<int, 4>{255, 0, 0, 255}));
        g_object_unref(pixbuf);
    }
    // Half-transparent grey keeps its straight colour; empty pixels are all zero.
    GdkPixbuf* pixbuf = images::rasterize_svg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"1\"><rect width=\"1\" height=\"1\" "
        "fill=\"#808080\" fill-opacity=\"0.5\"/></svg>",
        2);
    ASSERT_NE(pixbuf, nullptr);
    // The document is 2 by 1 and is rasterised at 2, so nothing is scaled: bytes 0 to 3 are the
    // pixel under the rectangle, bytes 4 to 7 the bare one beside it.
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Left premultiplied, this would be about 64, half of 128. Dividing by an 8-bit alpha loses a
    // little precision, hence the tolerance of 2.
    EXPECT_NEAR(pixels[0], 128, 2);
    EXPECT_NEAR(pixels[3], 128, 1);
    EXPECT_EQ((std::array<int, 4>{pixels[4], pixels[5], pixels[6], pixels[7]}), (std::array<int, 4>{0, 0, 0, 0}));
    g_object_unref(pixbuf);

    // The requested 80 does not stand in for a missing size: a document without one gives null,
    // just as a broken one does.
    EXPECT_EQ(images::rasterize_svg("<svg", 80), nullptr);
    EXPECT_EQ(images::rasterize_svg(red_square(""), 80), nullptr);
}

} // namespace svg_paintable_test
