/*
 * Tests the image sniffer from two sides. One test encodes a small picture in memory with each
 * known gdk-pixbuf writer and expects the sniffed code to match the writer's name; it depends on
 * the codecs installed, so it also insists on a minimum set. The other feeds fixed byte strings
 * that sit just inside or just outside each signature and needs no codec.
 */
#include <kuv/spec/image_format.hpp>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using kuv::ImageFormat;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Every format this gdk-pixbuf can write, written by it and sniffed back.
TEST(ImageFormatSniff, RecognisesFilesWrittenByGdkPixbuf) {
    // A writer whose name is not in this table is skipped. "ico" is listed as unknown on purpose:
    // a real image that the sniffer must not take for one of its own formats.
    const std::map<std::string, std::uint8_t> expected{
        {"png", ImageFormat::png},   {"jpeg", ImageFormat::jpeg}, {"bmp", ImageFormat::bmp},
        {"tiff", ImageFormat::tiff}, {"gif", ImageFormat::gif},   {"webp", ImageFormat::webp},
        {"heif", ImageFormat::heif}, {"ico", ImageFormat::unknown},
    };
    // The fill that follows matters, because a new pixbuf's pixels are uninitialised.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 16);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    std::set<std::string> written;
    GSList* formats = gdk_pixbuf_get_formats();
    for (GSList* item = formats; item; item = item->next) {
        auto* format = static_cast<GdkPixbufFormat*>(item->data);
        if (!gdk_pixbuf_format_is_writable(format)) continue;
        // The name is a fresh allocation, so it is copied into a std::string and freed at once,
        // before the skip below can leave this round.
        char* name = gdk_pixbuf_format_get_name(format);
        const std::string format_name = name;
        g_free(name);
        const auto expectation = expected.find(format_name);
        if (expectation == expected.end()) continue;
        SCOPED_TRACE(format_name);
        gchar* buffer = nullptr;
        gsize size = 0;
        GError* error = nullptr;
        ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format_name.c_str(), &error, nullptr))
            << (error ? error->message : "");
        const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(buffer), size);
        EXPECT_EQ(ImageFormat::sniff(data), expectation->second);
        g_free(buffer);
        written.insert(format_name);
    }
    // The caller owns just the list cells; the formats belong to gdk-pixbuf and must not be freed.
    g_slist_free(formats);
    g_object_unref(pixbuf);
    // Without this check the loop would pass with nothing tested when a codec is absent.
    for (const char* must : {"png", "jpeg", "bmp", "tiff"}) EXPECT_TRUE(written.contains(must)) << must;
}

TEST(ImageFormatSniff, DecidesBySignatureInTheGivenOrder) {
    // Strings holding a NUL are built with an explicit length, since a bare literal would be cut
    // at the first NUL. The literals before "ftyp" are split because "f" is a hex digit and would
    // otherwise be read as part of \x18.
    const std::pair<std::string, std::uint8_t> cases[] = {
        {"", ImageFormat::unknown},
        {"B", ImageFormat::unknown},
        {"BM", ImageFormat::bmp},
        {"MB", ImageFormat::unknown},
        {"BMx", ImageFormat::bmp},
        {"\x89PNG\r\n\x1a", ImageFormat::unknown},  // seven bytes of the signature
        {std::string("\x89PNG\r\n\x1a\n", 8), ImageFormat::png},
        {"\xFF\xD8", ImageFormat::unknown},
        {"\xFF\xD8\xFF", ImageFormat::jpeg},
        {"GIF87a", ImageFormat::gif},
        {"GIF89a;", ImageFormat::gif},
        {"GIF88a", ImageFormat::unknown},
        {"GIF8", ImageFormat::unknown},
        {std::string("II*\0", 4), ImageFormat::tiff},
        {std::string("MM\0*", 4), ImageFormat::tiff},
        {std::string("II\0*", 4), ImageFormat::unknown},
        {"RIFF\x10\0\0\0WEBP", ImageFormat::unknown},  // eleven bytes
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), ImageFormat::webp},
        {std::string("RIFF\x10\0\0\0WAVE", 12), ImageFormat::unknown},
        {std::string("RIFFftypheic", 12), ImageFormat::heif},  // no WEBP at 8: left to the HEIF test
        {std::string("\0\0\0\x18" "ftypmif1", 12), ImageFormat::heif},
        {std::string("\0\0\0\x18" "ftypmsf1", 12), ImageFormat::heif},
        {std::string("\0\0\0\x18" "ftypheix", 12), ImageFormat::heif},
        {std::string("\0\0\0\x18" "ftypavif", 12), ImageFormat::unknown},
        {std::string("\0\0\0\x18" "ftyphei", 11), ImageFormat::unknown},
        {"plain text that is no image", ImageFormat::unknown},
    };
    for (const auto& [data, format] : cases) {
        // PrintToString escapes the unprintable bytes, so a failing case can be recognised in the
        // log.
        SCOPED_TRACE(testing::PrintToString(data));
        EXPECT_EQ(ImageFormat::sniff(bytes(data)), format);
    }
}

} // namespace
