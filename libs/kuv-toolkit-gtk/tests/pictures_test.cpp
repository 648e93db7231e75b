// Image nodes show their picture: encoded bytes, or by name an SVG asset as
// vectors, a raster asset or bundle resource, recoloured by a tint or, for templates, by the
// appearance; updates change the source or the tint only.
#include "compiled_bundle.hpp"
#include "images/pictures.hpp"
#include "images/svg_paintable.hpp"
#include "native_tree_fixture.hpp"

#include <kuv/pieces/image.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <adwaita.h>

#include <fstream>
#include <vector>

namespace pictures_test {

namespace images = kuv::gtk::images;

// Premultiplied blue, green, red, alpha of the picture's paintable at (x, y).
std::array<int, 4> texture_pixel(GtkWidget* picture, int x, int y) {
    // A paintable that is no texture gives -1 four times. No real channel has that value, so a
    // comparison with a pixel fails instead of reading foreign memory.
    GdkPaintable* paintable = gtk_picture_get_paintable(GTK_PICTURE(picture));
    if (!GDK_IS_TEXTURE(paintable)) return {-1, -1, -1, -1};
    GdkTexture* texture = GDK_TEXTURE(paintable);
    const int width = gdk_texture_get_width(texture);
    // Four bytes a pixel and no padding between rows, which is why the stride below is the width
    // times 4. The two-pixel test image needs 8 bytes.
    std::vector<guchar> pixels(static_cast<std::size_t>(width * gdk_texture_get_height(texture) * 4));
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width * 4));
    // In an image two pixels wide, (1, 0) starts at byte (0 * 2 + 1) * 4 = 4.
    const std::size_t at = static_cast<std::size_t>((y * width + x) * 4);
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Gives each test an SVG named "mark" and a PNG named "dot" in a temporary folder, and a forced
// light appearance. Tests make pictures with image_node(), change them through the tree and
// compare either pixels or the paintable's pointer, which shows whether a picture was loaded
// again.
class Pictures : public kuv::gtk::testing::NativeTreeTest {
protected:
    void SetUp() override {
        NativeTreeTest::SetUp();
        // The names used in the tests are looked up under these two folders.
        env.set("KUV_VECTOR_SVG_ROOT", (assets.path() / "svg").string());
        env.set("KUV_IMAGE_ROOT", (assets.path() / "images").string());
        std::filesystem::create_directories(assets.path() / "svg");
        std::filesystem::create_directories(assets.path() / "images");
        std::ofstream(assets.path() / "svg" / "mark.svg")
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"6\"><rect width=\"12\" height=\"6\"/></svg>";
        // Two pixels: opaque red, then red at alpha 128.
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 1);
        guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        const guchar values[] = {255, 0, 0, 255, 255, 0, 0, 128};
        // Both pixels lie in one row, so a plain copy is right whatever the pixbuf's row stride
        // is.
        std::copy(std::begin(values), std::end(values), pixels);
        ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (assets.path() / "images" / "dot.png").c_str(), "png", nullptr, nullptr));
        g_object_unref(pixbuf);
        // Forced, so that colours which follow the appearance do not depend on the desktop's
        // setting. The style manager is shared by the whole process, hence the reset in TearDown.
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
    }
    void TearDown() override {
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_DEFAULT);
        NativeTreeTest::TearDown();
    }
    GtkWidget* image_node(kuv::ImageProps props) {
        // Holds the node made last. After two calls, an update sent to this node reaches the
        // second picture, not the first.
        image = node("kuv.image", kuv::AnyValue::make<kuv::ImageProps>(std::move(props)));
        return widget_of(image);
    }

    kuv::testing::TempDir assets;
    kuv::testing::ScopedEnv env;
    kuv::NodeId image;
};

TEST_F(Pictures, AnSvgAssetIsShownAsVectorsAndANewTintKeepsItsPaintable) {
    GtkWidget* picture = image_node({.source = "mark"});
    ASSERT_TRUE(GTK_IS_PICTURE(picture));
    GdkPaintable* shown = gtk_picture_get_paintable(GTK_PICTURE(picture));
    ASSERT_TRUE(images::is_svg_paintable(shown));
    EXPECT_EQ(gdk_paintable_get_intrinsic_width(shown), 12);

    // A new tint goes into the picture's record while the paintable stays the same object, so the
    // vectors are not loaded again.
    tree->apply_update(image, kuv::image_update::Tint{kuv::Color::literal({0, 0, 1, 1})}, kuv::Relayout::No);
    EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(picture)), shown);
    EXPECT_EQ(images::picture_record(picture)->tint, kuv::Color::literal({0, 0, 1, 1}));

    // A new source may change the kind of picture: the vectors give way to a texture.
    tree->apply_update(image, kuv::image_update::Source{"dot"}, kuv::Relayout::No);
    EXPECT_TRUE(GDK_IS_TEXTURE(gtk_picture_get_paintable(GTK_PICTURE(picture))));
}

TEST_F(Pictures, ATintedRasterTakesTheTintAndKeepsItsAlpha) {
    // The tint gives the colour and the image gives the alpha. The tint's own 0.5 does not show:
    // the pixels keep 255 and 128. White at alpha 128 reads as 128 in every channel because the
    // values are premultiplied.
    GtkWidget* picture = image_node({.source = "dot", .tint = kuv::Color::literal({1, 1, 1, 0.5})});
    EXPECT_EQ(texture_pixel(picture, 0, 0), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(texture_pixel(picture, 1, 0), (std::array<int, 4>{128, 128, 128, 128}));

    GtkWidget* plain = image_node({.source = "dot"});
    EXPECT_EQ(texture_pixel(plain, 0, 0), (std::array<int, 4>{0, 0, 255, 255}));  // its own red
}

// Bytes held in memory are shown as they decode, tinted like a raster
// asset; bytes that are no image leave the picture as it was.
TEST_F(Pictures, EncodedBytesAreShownAndBytesThatAreNoImageChangeNothing) {
    gchar* contents = nullptr;
    gsize length = 0;
    ASSERT_TRUE(g_file_get_contents((assets.path() / "images" / "dot.png").c_str(), &contents, &length, nullptr));
    // Made before the buffer is freed, which GLib leaves to the caller.
    const auto dot = kuv::SharedBytes::copy_of(std::string_view(contents, length));
    g_free(contents);

    GtkWidget* picture = image_node({.source = kuv::ImageSource(dot)});
    EXPECT_EQ(texture_pixel(picture, 0, 0), (std::array<int, 4>{0, 0, 255, 255}));  // its own red
    GtkWidget* tinted = image_node({.source = kuv::ImageSource(dot), .tint = kuv::Color::literal({1, 1, 1, 1})});
    EXPECT_EQ(texture_pixel(tinted, 1, 0), (std::array<int, 4>{128, 128, 128, 128}));

    GdkPaintable* shown = gtk_picture_get_paintable(GTK_PICTURE(tinted));
    // The node held here is the tinted picture's, made last, so that is the picture whose
    // paintable must stay.
    tree->apply_update(image, kuv::image_update::Source{kuv::ImageSource(kuv::SharedBytes::copy_of("no image"))},
                       kuv::Relayout::No);
    EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(tinted)), shown);
}

TEST_F(Pictures, ATemplateFollowsTheAppearance) {
    GtkWidget* picture = image_node({.source = "dot", .is_template = true});
    // The image's red is gone: a template keeps just its alpha and takes a dark grey in the light
    // appearance and white in the dark one.
    EXPECT_EQ(texture_pixel(picture, 0, 0), (std::array<int, 4>{26, 26, 26, 255}));
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_DARK);
    // Called directly, so the check need not wait for a notice of the new scheme.
    images::refresh_pictures();
    EXPECT_EQ(texture_pixel(picture, 0, 0), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(Pictures, AnAppearanceSwitchReloadsOnlyPicturesThatFollowIt) {
    // A picture must load again when its colour can depend on the appearance: a palette tint, a
    // light and dark tint, or a template without a tint. A literal tint settles the colour, even
    // on a template, and an untinted plain image has its own colours.
    struct Case {
        const char* name;
        std::optional<kuv::Color> tint;
        bool is_template;
        bool reloaded;
    };
    // The light and dark tint uses this one green for both halves. It must still reload, so the
    // rule goes by the kind of tint and not by whether the result would differ.
    const kuv::Rgba green{0, 1, 0, 1};
    for (const Case& c : {Case{"literal tint", kuv::Color::literal(green), false, false},
                          Case{"literal tint on a template", kuv::Color::literal(green), true, false},
                          Case{"palette tint", kuv::Color::role(kuv::PaletteRole::Accent), false, true},
                          Case{"light and dark tint", kuv::Color::adaptive(green, green), false, true},
                          Case{"untinted", std::nullopt, false, false},
                          Case{"untinted template", std::nullopt, true, true}}) {
        SCOPED_TRACE(c.name);
        // The case before ended in the dark scheme, so each one has to return to light first.
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_LIGHT);
        GtkWidget* picture = image_node({.source = "dot", .tint = c.tint, .is_template = c.is_template});
        EXPECT_EQ(images::picture_record(picture)->follows_appearance(), c.reloaded);
        GdkPaintable* before = gtk_picture_get_paintable(GTK_PICTURE(picture));
        // With no picture to begin with, the comparison below would say nothing about a reload.
        ASSERT_NE(before, nullptr);
        adw_style_manager_set_color_scheme(adw_style_manager_get_default(), ADW_COLOR_SCHEME_FORCE_DARK);
        images::refresh_pictures();
        EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(picture)) != before, c.reloaded);
    }
}

TEST_F(Pictures, AnUpdateOfAWidgetWithoutPictureRecordLoadsNothing) {
    // A new widget comes with a floating reference. Sinking it makes the test the owner, so the
    // unref below is the one that frees it.
    GtkWidget* stranger = g_object_ref_sink(gtk_picture_new());
    EXPECT_FALSE(images::apply_image_update(stranger, kuv::image_update::Source{"dot"}));
    EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(stranger)), nullptr);
    g_object_unref(stranger);

    // A picture's record goes with the picture: a later widget at the same
    // address starts without one.
    GtkWidget* picture = g_object_ref_sink(images::new_picture({.source = "dot"}));
    ASSERT_TRUE(images::picture_record(picture).has_value());
    // Kept as a plain address to ask with later. After the unref the widget is gone, so the
    // pointer may serve for the lookup but must not be used as a widget.
    void* address = picture;
    g_object_unref(picture);
    EXPECT_FALSE(images::picture_record(static_cast<GtkWidget*>(address)).has_value());
}

TEST_F(Pictures, NamesThatFindNothingLeaveThePictureAsItWas) {
    GtkWidget* picture = image_node({.source = "dot"});
    GdkPaintable* shown = gtk_picture_get_paintable(GTK_PICTURE(picture));
    ASSERT_NE(shown, nullptr);
    for (const char* name : {"missing", ""}) {
        SCOPED_TRACE(name);
        // Both ways to a new picture are tried with each name: an update through the tree and,
        // below, a direct load with a tint.
        tree->apply_update(image, kuv::image_update::Source{std::string(name)}, kuv::Relayout::No);
        EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(picture)), shown);
        images::load_image(GTK_PICTURE(picture), name, kuv::Rgba{1, 0, 0, 1});
        EXPECT_EQ(gtk_picture_get_paintable(GTK_PICTURE(picture)), shown);
    }
}

// A bundle entry under the images prefix that holds text, not an image,
// passes to the asset file of the same name, tinted or not.
TEST_F(Pictures, ABundleResourceThatIsNoImageGivesWayToTheAssetFile) {
    const kuv::testing::TempDir folder;
    const auto bundle_file = kuv::gtk::testing::compile_bundle(folder.path(), "/kuv/images", {{"dot", "plain text"}});
    ASSERT_FALSE(bundle_file.empty()) << "glib-compile-resources did not run";
    GResource* bundle = g_resource_load(bundle_file.c_str(), nullptr);
    ASSERT_NE(bundle, nullptr);
    // Registered resources are seen by the whole process, so the bundle is taken out again at the
    // end. The checks in between are EXPECTs, as an ASSERT that failed there would skip that step
    // and leave the text "dot" to later tests.
    g_resources_register(bundle);

    GtkWidget* plain = image_node({.source = "dot"});
    // Red can come from the PNG file alone, since the bundle's entry of that name is text.
    EXPECT_EQ(texture_pixel(plain, 0, 0), (std::array<int, 4>{0, 0, 255, 255}));
    GtkWidget* tinted = image_node({.source = "dot", .tint = kuv::Color::literal({1, 1, 1, 1})});
    EXPECT_EQ(texture_pixel(tinted, 0, 0), (std::array<int, 4>{255, 255, 255, 255}));

    g_resources_unregister(bundle);
    g_resource_unref(bundle);
}

TEST_F(Pictures, RecolouringKeepsAlphaAndSkipsPixbufsWithoutIt) {
    GdkPixbuf* with_alpha = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 1);
    guchar* pixels = gdk_pixbuf_get_pixels(with_alpha);
    // Two pixels with alpha 0 and 77. Both take the new colour 9, 8, 7, even the one that cannot
    // be seen, and both keep their alpha.
    const guchar values[] = {1, 2, 3, 0, 4, 5, 6, 77};
    std::copy(std::begin(values), std::end(values), pixels);
    images::recolor_pixbuf(with_alpha, 9, 8, 7);
    EXPECT_EQ(std::vector<guchar>(pixels, pixels + 8), (std::vector<guchar>{9, 8, 7, 0, 9, 8, 7, 77}));
    g_object_unref(with_alpha);

    // Without alpha a pixel has three bytes, and the recolouring must leave them as they are.
    GdkPixbuf* opaque = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 1, 1);
    guchar* rgb = gdk_pixbuf_get_pixels(opaque);
    rgb[0] = 1, rgb[1] = 2, rgb[2] = 3;
    images::recolor_pixbuf(opaque, 9, 8, 7);
    EXPECT_EQ(std::vector<guchar>(rgb, rgb + 3), (std::vector<guchar>{1, 2, 3}));
    g_object_unref(opaque);
}

} // namespace pictures_test
