// The image store behind the tree's image operations: bytes decode under
// the caller's key and answer with an event, the key describes its image
// until it is released, canvases draw image commands from it, and stored
// images are written back as bytes of a chosen format and size.
#include "app_fixture.hpp"
#include "canvas/canvas_widget.hpp"
#include "draw/widget_capture.hpp"
#include "images/decoded_images.hpp"
#include "images/image_encoding.hpp"
#include "native_tree_fixture.hpp"
#include "png_picture.hpp"

#include <kuv/spec/display_list.hpp>
#include <kuv/spec/image_format.hpp>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace decoded_images_test {

using kuv::gtk::testing::EventRecorder;
namespace c = kuv::canvas;

// A width × height image of one colour (or of noise), written in the named format.
std::vector<std::uint8_t> encoded(const char* format, int width, int height, bool alpha = true, bool noisy = false) {
    // With alpha set, the buffer holds four bytes per pixel, otherwise three; eight is the bit
    // depth of one channel.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    // The fill colour is read as RGBA, so this is opaque red. The canvas test relies on it when it
    // looks for {255, 0, 0, 255}.
    gdk_pixbuf_fill(pixbuf, 0xff0000ff);
    if (noisy) {
        guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        const std::size_t length = gdk_pixbuf_get_byte_length(pixbuf);
        // A fixed formula instead of a random source keeps the pixels the same from run to run.
        // Byte 1 becomes 7919 >> 3 = 989, cut to 221; byte 2 becomes 15838 >> 3 = 1979, cut to
        // 187. With alpha on, this would overwrite the alpha bytes too.
        for (std::size_t at = 0; at < length; ++at) pixels[at] = static_cast<guchar>((at * 7919u) >> 3);
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    // No error object is asked for, so a failed save shows only in the return value. The result is
    // then an empty vector, which callers can test for, and freeing the null buffer is harmless.
    const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
    g_object_unref(pixbuf);
    std::vector<std::uint8_t> bytes;
    if (saved) bytes.assign(buffer, buffer + size);
    g_free(buffer);
    return bytes;
}

// Width and height of encoded bytes; (0, 0) when they do not decode.
std::pair<int, int> size_of(const std::vector<std::uint8_t>& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // Writing may succeed on a truncated image; it is closing the loader that reports missing
    // data. Both must succeed before the size counts.
    const bool read = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The pixbuf belongs to the loader, so its size is copied out before the loader is released
    // below.
    const std::pair<int, int> size = pixbuf ? std::pair(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf))
                                            : std::pair(0, 0);
    // GdkPixbuf wants a loader closed before its last reference goes. Closing it a second time,
    // after a failed close above, does no harm.
    if (!read) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return size;
}

// Fixture for the tests that go through the tree. Operations are started on the tree and the
// recorder is read straight afterwards with no main loop turn between, so these tests also hold
// the tree to delivering its events before the call returns.
class DecodedImages : public kuv::gtk::testing::NativeTreeTest {
protected:
    // The one encoded result delivered since the last call.
    kuv::ev::ImageEncoded encoded_result() {
        // The events are taken out before the recorder is cleared, so the next call sees what came
        // after this one. With nothing delivered the count check fails and a default result comes
        // back, which spares the lines below an index out of range.
        const auto found = recorder.of<kuv::ev::ImageEncoded>();
        recorder.events.clear();
        EXPECT_EQ(found.size(), 1u);
        if (found.empty()) return {};
        // Store events belong to no node of the tree, so they must carry the key that stands for
        // no target.
        EXPECT_EQ(found[0].first, kuv::no_target);
        return found[0].second;
    }
    // Encodes a stored image that is expected to succeed and returns its bytes. The request number
    // is raised first, so the first call uses 101, and the answer must repeat it. Failing encodes
    // have to call the tree directly, because outcome 0 is required here.
    std::vector<std::uint8_t> encode(std::uint64_t key, kuv::EncodeOptions options) {
        tree->encode_image(++request, key, options);
        auto result = encoded_result();
        EXPECT_EQ(result.request, request);
        EXPECT_EQ(result.outcome, 0);
        return result.bytes.value_or(std::vector<std::uint8_t>{});
    }
    // Starts well above the small numbers the tests write by hand, so an answer to another request
    // cannot pass for this one.
    std::uint64_t request = 100;
    // Unlike encoded_result this leaves the recorder as it is. A test that decodes more than once
    // must clear the events before the next decode, or its count of one fails.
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

// Four formats are decoded in turn under the same key 42. Each round checks that the event and the
// stored description agree, and the final count shows that a new image replaces the old one under
// its key.
TEST_F(DecodedImages, DecodedBytesAreDescribedByTheirEventAndTheirKey) {
    struct Case {
        const char* format;
        std::uint8_t code;
    };
    // Hides the fixture's counter of the same name; the decodes here count from 11.
    std::uint64_t request = 10;
    for (const Case& c : {Case{"png", kuv::ImageFormat::png}, Case{"jpeg", kuv::ImageFormat::jpeg},
                          Case{"bmp", kuv::ImageFormat::bmp}, Case{"tiff", kuv::ImageFormat::tiff}}) {
        SCOPED_TRACE(c.format);
        // Made without alpha, since JPEG has no alpha channel to store.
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
        // Compared with the event rather than with a fixed value: what matters is that both
        // descriptions of one image say the same.
        EXPECT_EQ(info->has_alpha, results[0].image->alpha);
    }
    EXPECT_EQ(kuv::gtk::images::decoded_count(), 1u) << "one key, replaced each time";
}

TEST_F(DecodedImages, BytesThatAreNoImageFailAndLeaveTheKeysImage) {
    tree->decode_image(1, 5, encoded("png", 4, 4));
    // Three ways to be no image: no bytes at all, a GIF header with nothing behind it, and the
    // first four bytes of the eight-byte PNG signature.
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
        // The image decoded first is still there, 4 pixels wide, so a failed decode must not clear
        // or replace the key before it knows its result.
        ASSERT_TRUE(tree->image_info(5).has_value());
        EXPECT_EQ(tree->image_info(5)->width, 4.0);
    }
    recorder.events.clear();
    // Key 6 held nothing before, so this covers the other half: a failure must not leave an empty
    // entry behind either.
    tree->decode_image(3, 6, {'x'});
    EXPECT_FALSE(tree->image_info(6).has_value()) << "a failed decode stores nothing";
}

TEST_F(DecodedImages, AReleasedKeyHasNoImage) {
    tree->decode_image(1, 7, encoded("png", 2, 2));
    tree->decode_image(2, 8, encoded("png", 5, 1));
    tree->release_image(7);
    // Releasing a key twice, or one that was never filled such as 99, must change nothing, so
    // callers need not track what is still stored.
    tree->release_image(7);
    tree->release_image(99);
    EXPECT_FALSE(tree->image_info(7).has_value());
    EXPECT_EQ(kuv::gtk::images::decoded_pixbuf(7), nullptr);
    // The neighbour under key 8 must outlive the release of key 7.
    ASSERT_TRUE(tree->image_info(8).has_value());
    EXPECT_EQ(tree->image_info(8)->width, 5.0);
    tree->release_image(8);
    // A count of zero means the entries themselves are gone, not just their pixels.
    EXPECT_EQ(kuv::gtk::images::decoded_count(), 0u);
}

TEST_F(DecodedImages, ACanvasDrawsAnImageCommandFromTheStore) {
    tree->decode_image(1, 77, encoded("png", 2, 2));
    // Two 20 by 20 squares side by side, one from x = 10 and one from x = 40. Key 77 was decoded
    // above and key 78 never was, so one drawing shows both the hit and the miss.
    const std::vector<c::DrawCommand> commands{c::DrawImage{std::nullopt, 77, {10, 10, 20, 20}, 1},
                                               c::DrawImage{std::nullopt, 78, {40, 10, 20, 20}, 1}};
    GtkWidget* canvas = kuv::gtk::vector::new_canvas(c::DisplayList::encode(commands), 0);
    gtk_widget_set_size_request(canvas, 80, 40);
    gtk_fixed_put(GTK_FIXED(host), canvas, 0, 0);
    show();
    // The capture needs a canvas that has been laid out and mapped; before that it has no size to
    // draw in.
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return gtk_widget_get_width(canvas) == 80 && gtk_widget_get_mapped(canvas); }));

    const auto png = kuv::gtk::draw::capture_png(canvas, std::nullopt);
    ASSERT_TRUE(png.has_value()) << png.error();
    const kuv::gtk::testing::Picture picture(*png);
    ASSERT_TRUE(picture.valid());
    // (20, 20) is the middle of the first square, away from edges where scaling the 2 by 2 image
    // could blend colours.
    EXPECT_EQ(picture.at(20, 20), (std::array<int, 4>{255, 0, 0, 255})) << "the stored image";
    // Only the alpha is compared, because the colour of a fully transparent pixel carries no
    // meaning.
    EXPECT_EQ(picture.at(50, 20)[3], 0) << "a key without an image draws nothing";
}

TEST_F(DecodedImages, AStoredImageIsWrittenInEachFormatScaledDownButNeverUp) {
    // The order is checked as well as the set, since the vectors are compared element by element.
    EXPECT_EQ(tree->encode_formats(), (std::vector<std::uint8_t>{kuv::ImageFormat::png, kuv::ImageFormat::jpeg,
                                                                kuv::ImageFormat::tiff, kuv::ImageFormat::bmp}));
    tree->decode_image(1, 9, encoded("png", 100, 50));
    using Limit = kuv::EncodeOptions::MaxSize;
    struct Case {
        std::optional<Limit> limit;
        std::pair<int, int> size;
    };
    for (const std::uint8_t format : tree->encode_formats()) {
        // The 100 by 50 image under four limits. 10 by 10 gives the factors 0.1 and 0.2, and the
        // smaller makes 10 by 5. 1000 by 1000 would enlarge it, so the size stays. A width of 0.2
        // gives 0.002 and thus 0.2 by 0.1, which is raised to one pixel each way.
        for (const Case& c : {Case{std::nullopt, {100, 50}}, Case{Limit{10, 10}, {10, 5}},
                              Case{Limit{1000, 1000}, {100, 50}}, Case{Limit{0.2, 1000}, {1, 1}}}) {
            SCOPED_TRACE(testing::Message() << "format " << int{format} << ", limit "
                                            << (c.limit ? c.limit->width : -1.0));
            const auto bytes = encode(9, {.format = format, .max_size = c.limit});
            // Format and size are read back from the bytes, so an encoder that wrote another
            // format or ignored the limit would be noticed.
            EXPECT_EQ(kuv::ImageFormat::sniff(bytes), format);
            EXPECT_EQ(size_of(bytes), c.size);
        }
    }
}

TEST_F(DecodedImages, JpegQualityIsClampedAndOtherFormatsIgnoreIt) {
    // Noise makes the quality visible in the byte count; a flat colour would compress to nearly
    // the same size at any quality. Alpha is left out so that the noise touches colours alone.
    tree->decode_image(1, 4, encoded("png", 64, 64, false, true));
    const auto jpeg = [&](std::optional<double> quality) {
        return encode(4, {.format = kuv::ImageFormat::jpeg, .quality = quality});
    };
    // Comparing whole byte vectors shows that 1.7 is treated exactly as 1.0, and below that -2
    // exactly as 0. It relies on the encoder giving equal bytes for equal input.
    EXPECT_EQ(jpeg(1.7), jpeg(1.0));
    EXPECT_EQ(jpeg(-2), jpeg(0));
    EXPECT_LT(jpeg(0).size(), jpeg(1).size());
    EXPECT_LT(jpeg(0.5).size(), jpeg(1).size());
    const auto png = [&](std::optional<double> quality) {
        return encode(4, {.format = kuv::ImageFormat::png, .quality = quality});
    };
    // A quality of 0 must leave PNG output byte for byte as it is without one, rather than fail
    // the request.
    EXPECT_EQ(png(0), png(std::nullopt));
}

TEST_F(DecodedImages, UnwritableFormatsAndUnknownKeysFailWithTheirCodes) {
    tree->decode_image(1, 2, encoded("png", 3, 3));
    struct Case {
        std::uint64_t key;
        std::uint8_t format;
        std::int64_t code;
    };
    // The first four cases use a stored key, so the format alone is at fault and the code is 1.
    // The last uses a writable format with a key that was never filled, which gives code 3.
    for (const Case& c : {Case{2, kuv::ImageFormat::webp, 1}, Case{2, kuv::ImageFormat::gif, 1},
                          Case{2, kuv::ImageFormat::heif, 1}, Case{2, kuv::ImageFormat::unknown, 1},
                          Case{55, kuv::ImageFormat::png, 3}}) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << ", format " << int{c.format});
        tree->encode_image(7, c.key, {.format = c.format});
        const auto result = encoded_result();
        EXPECT_EQ(result.request, 7u);
        EXPECT_EQ(result.outcome, 1);
        EXPECT_FALSE(result.bytes.has_value());
        // A failure can hold a number or a text. Here it must be the number; the failed renders
        // below answer with a text.
        EXPECT_EQ(result.failure, std::optional<kuv::ev::Failure>(c.code));
    }
}

TEST_F(DecodedImages, ARenderedDrawingIsStoredAtItsScaleAndCanBeEncoded) {
    // The rectangle is 5 by 5 points and the colour is opaque blue.
    const std::vector<c::DrawCommand> commands{
        c::FillShape{c::Rectangle{{0, 0, 5, 5}}, kuv::Color::literal({0, 0, 1, 1})}};
    // Request 3 stores under key 12 a drawing of 10.2 by 5 points at scale 2. The width comes to
    // 20.4 pixels and the height to 10.
    tree->render_image(3, 12, kuv::AnyValue::make<c::DisplayList>(c::DisplayList::encode(commands)), 10.2, 5, 2);
    const auto rendered = recorder.of<kuv::ev::ImageRendered>();
    ASSERT_EQ(rendered.size(), 1u);
    EXPECT_EQ(rendered[0].first, kuv::no_target);
    EXPECT_EQ(rendered[0].second.request, 3u);
    EXPECT_EQ(rendered[0].second.outcome, 0);
    ASSERT_TRUE(rendered[0].second.image.has_value());
    EXPECT_EQ(rendered[0].second.image->width, 21u) << "10.2 points at scale 2, rounded up";
    EXPECT_EQ(rendered[0].second.image->height, 10u);
    // The description counts pixels and keeps the scale of 2 beside them. The format is unknown
    // because the image was drawn and did not come from encoded bytes.
    EXPECT_EQ(tree->image_info(12), (kuv::ImageDescriptor{21, 10, 2, kuv::ImageFormat::unknown, true}));

    // The drawing is in points: the 5-point square covers 10 pixels.
    GdkPixbuf* pixels = kuv::gtk::images::decoded_pixbuf(12);
    ASSERT_NE(pixels, nullptr);
    const auto pixel = [&](int x, int y) {
        // Rows are stepped by the rowstride, which may be larger than the width times four; the
        // four bytes per pixel hold because the image has alpha.
        const guchar* at = gdk_pixbuf_get_pixels(pixels) + y * gdk_pixbuf_get_rowstride(pixels) + x * 4;
        return std::array<int, 4>{at[0], at[1], at[2], at[3]};
    };
    // (9, 9) is the last pixel inside the square that covers 0 to 9 both ways; (11, 5) lies to the
    // right of it and must stay transparent.
    EXPECT_EQ(pixel(9, 9), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(11, 5)[3], 0);
    // The encoded size is in pixels, 21 by 10, and not in points.
    EXPECT_EQ(size_of(encode(12, {.format = kuv::ImageFormat::png})), std::pair(21, 10));
}

TEST_F(DecodedImages, ARenderTooLargeOrEmptyFailsWithItsReasonAndStoresNothing) {
    // One width far beyond what can be allocated and one that leaves no pixels. Both must answer
    // with a failure event instead of crashing or staying silent.
    for (const double width : {1e12, 0.0}) {
        SCOPED_TRACE(width);
        recorder.events.clear();
        tree->render_image(4, 13, kuv::AnyValue{}, width, 10, 1);
        const auto rendered = recorder.of<kuv::ev::ImageRendered>();
        ASSERT_EQ(rendered.size(), 1u);
        EXPECT_EQ(rendered[0].second.outcome, 1);
        EXPECT_FALSE(rendered[0].second.image.has_value());
        ASSERT_TRUE(rendered[0].second.failure.has_value());
        // std::get throws if the failure holds a number, so this also checks that the reason is a
        // text.
        EXPECT_FALSE(std::get<std::string>(*rendered[0].second.failure).empty());
        EXPECT_FALSE(tree->image_info(13).has_value());
    }
}

// The factor is the smallest of 1, limit width / width and limit height / height. A quotient that
// is not a number is left out, so a limit given for one side still works. Ten by ten on 100 by 50
// gives min(0.1, 0.2) = 0.1, and with no usable side the factor is 1.
TEST(ImageEncoding, AFitFactorPassesOverAQuotientThatIsNoNumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Limit = kuv::EncodeOptions::MaxSize;
    // Exact comparison is fine here: the nearest double to 10 / 100 is the same one the literal
    // 0.1 stands for.
    EXPECT_EQ(kuv::gtk::images::fit_factor(100, 50, Limit{10, 10}), 0.1);
    EXPECT_EQ(kuv::gtk::images::fit_factor(100, 50, Limit{nan, 10}), 0.2);
    EXPECT_EQ(kuv::gtk::images::fit_factor(100, 50, Limit{20, nan}), 0.2);
    EXPECT_EQ(kuv::gtk::images::fit_factor(100, 50, Limit{nan, nan}), 1.0);
    EXPECT_EQ(kuv::gtk::images::fit_factor(100, 50, Limit{1e9, 1e9}), 1.0);
}

} // namespace decoded_images_test
