// The decoded-image store behind the tree's image operations: bytes decode
// under the caller's key and answer with an event, the key describes its
// image until it is released, and canvases draw image commands from it.
#include "app_fixture.hpp"
#include "canvas/canvas_widget.hpp"
#include "draw/widget_capture.hpp"
#include "images/decoded_images.hpp"
#include "native_tree_fixture.hpp"
#include "png_picture.hpp"

#include <kuv/spec/display_list.hpp>
#include <kuv/spec/image_format.hpp>

#include <string>
#include <vector>

namespace decoded_images_test {

using kuv::gtk::testing::EventRecorder;
namespace c = kuv::canvas;

// A width × height image of one colour, written in the named format.
std::vector<std::uint8_t> encoded(const char* format, int width, int height, bool alpha = true) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0xff0000ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
    g_object_unref(pixbuf);
    std::vector<std::uint8_t> bytes;
    if (saved) bytes.assign(buffer, buffer + size);
    g_free(buffer);
    return bytes;
}

class DecodedImages : public kuv::gtk::testing::NativeTreeTest {
protected:
    std::vector<kuv::ev::ImageDecoded> decoded() const {
        std::vector<kuv::ev::ImageDecoded> found;
        for (const auto& [key, event] : recorder.of<kuv::ev::ImageDecoded>()) {
            EXPECT_EQ(key, kuv::no_target);
            found.push_back(event);
        }
        return found;
    }
    EventRecorder recorder;
};

TEST_F(DecodedImages, DecodedBytesAreDescribedByTheirEventAndTheirKey) {
    struct Case {
        const char* format;
        std::uint8_t code;
    };
    std::uint64_t request = 10;
    for (const Case& c : {Case{"png", kuv::ImageFormat::png}, Case{"jpeg", kuv::ImageFormat::jpeg},
                          Case{"bmp", kuv::ImageFormat::bmp}, Case{"tiff", kuv::ImageFormat::tiff}}) {
        SCOPED_TRACE(c.format);
        const auto bytes = encoded(c.format, 3, 2, false);
        ASSERT_FALSE(bytes.empty());
        recorder.events.clear();
        tree->decode_image(++request, 42, bytes);
        const auto results = decoded();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].request, request);
        EXPECT_EQ(results[0].outcome, 0);
        ASSERT_TRUE(results[0].image.has_value());
        EXPECT_EQ(results[0].image->width, 3u);
        EXPECT_EQ(results[0].image->height, 2u);
        EXPECT_EQ(results[0].image->scale, 1.0);

        const auto info = tree->image_info(42);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->width, 3.0);
        EXPECT_EQ(info->height, 2.0);
        EXPECT_EQ(info->format, c.code);
        EXPECT_EQ(info->has_alpha, results[0].image->alpha);
    }
    EXPECT_EQ(kuv::gtk::images::decoded_count(), 1u) << "one key, replaced each time";
}

TEST_F(DecodedImages, BytesThatAreNoImageFailAndLeaveTheKeysImage) {
    tree->decode_image(1, 5, encoded("png", 4, 4));
    const std::vector<std::vector<std::uint8_t>> refused{{}, {'G', 'I', 'F', '8', '9', 'a'}, {0x89, 'P', 'N', 'G'}};
    for (const auto& bytes : refused) {
        SCOPED_TRACE(bytes.size());
        recorder.events.clear();
        tree->decode_image(2, 5, bytes);
        const auto results = decoded();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].request, 2u);
        EXPECT_EQ(results[0].outcome, 1);
        EXPECT_FALSE(results[0].image.has_value());
        ASSERT_TRUE(tree->image_info(5).has_value());
        EXPECT_EQ(tree->image_info(5)->width, 4.0);
    }
    recorder.events.clear();
    tree->decode_image(3, 6, {'x'});
    EXPECT_FALSE(tree->image_info(6).has_value()) << "a failed decode stores nothing";
}

TEST_F(DecodedImages, AReleasedKeyHasNoImage) {
    tree->decode_image(1, 7, encoded("png", 2, 2));
    tree->decode_image(2, 8, encoded("png", 5, 1));
    tree->release_image(7);
    tree->release_image(7);
    tree->release_image(99);
    EXPECT_FALSE(tree->image_info(7).has_value());
    EXPECT_EQ(kuv::gtk::images::decoded_pixbuf(7), nullptr);
    ASSERT_TRUE(tree->image_info(8).has_value());
    EXPECT_EQ(tree->image_info(8)->width, 5.0);
    tree->release_image(8);
    EXPECT_EQ(kuv::gtk::images::decoded_count(), 0u);
}

TEST_F(DecodedImages, ACanvasDrawsAnImageCommandFromTheStore) {
    tree->decode_image(1, 77, encoded("png", 2, 2));
    const std::vector<c::DrawCommand> commands{c::DrawImage{std::nullopt, 77, {10, 10, 20, 20}, 1},
                                               c::DrawImage{std::nullopt, 78, {40, 10, 20, 20}, 1}};
    GtkWidget* canvas = kuv::gtk::vector::new_canvas(c::DisplayList::encode(commands), 0);
    gtk_widget_set_size_request(canvas, 80, 40);
    gtk_fixed_put(GTK_FIXED(host), canvas, 0, 0);
    show();
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(canvas) == 80 && gtk_widget_get_mapped(canvas); }));

    const auto png = kuv::gtk::draw::capture_png(canvas, std::nullopt);
    ASSERT_TRUE(png.has_value()) << png.error();
    const kuv::gtk::testing::Picture picture(*png);
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(picture.at(20, 20), (std::array<int, 4>{255, 0, 0, 255})) << "the stored image";
    EXPECT_EQ(picture.at(50, 20)[3], 0) << "a key without an image draws nothing";
}

} // namespace decoded_images_test
