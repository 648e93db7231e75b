/*
 * Checks the PNG reader and its inflater in two ways: against what libpng and zlib make of the
 * same bytes, and against small hand-built files whose outcome is spelled out in the test. The
 * comparisons with libpng parse a file once and then ask for pixels one by one. The hand-built
 * files go through pixel_of, which parses and decodes in one step, and error_of, which reduces
 * that result to a text. The inflater is also called directly with raw DEFLATE streams, whole, cut
 * off and malformed.
 */
#include "png_writer.hpp"

#include <kuv/script/png.hpp>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace {

using png_peer::Bytes;
namespace png = kuv::script::png;

// The result has three outcomes: an error text, an empty optional for a position outside the
// image, or a packed pixel. A parsing error is passed on as it is, so the caller cannot tell which
// of the two steps refused the file.
std::expected<std::optional<std::uint32_t>, std::string> pixel_of(const Bytes& file, std::uint64_t x,
                                                                  std::uint64_t y) {
    auto image = png::parse_chunks(file);
    if (!image) return std::unexpected(image.error());
    return png::decode_pixels(*image, x, y);
}

// A position outside the image also gives "no error", because the expected then holds a value, if
// an empty one.
std::string error_of(const Bytes& file, std::uint64_t x = 0, std::uint64_t y = 0) {
    auto pixel = pixel_of(file, x, y);
    return pixel ? std::string("no error") : pixel.error();
}

// Taking a list of Bytes lets a test mix the png_peer helpers with bare byte lists such as {0, 0,
// 0, 0}.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A file with the given header and raw filtered rows compressed by zlib.
Bytes file_with_rows(std::uint32_t width, std::uint32_t height, int depth, int colour, const Bytes& rows) {
    // Each row must bring its own leading filter byte: a 2 by 2 image of 8-bit gray takes 2 * (1 +
    // 2) = 6 bytes. Nothing here compares the rows with the header, so a test can pass too few on
    // purpose.
    return concat({png_peer::signature(), png_peer::ihdr(width, height, depth, colour),
                   png_peer::chunk("IDAT", png_peer::zlib_stream(rows)), png_peer::chunk("IEND", {})});
}

TEST(PngReader, EveryPixelMatchesLibpngForEveryColourTypeDepthFilterAndEncoding) {
    // The settings also vary the kind of block: level 0 stores the bytes uncompressed, Z_FIXED
    // uses the predefined codes, Z_HUFFMAN_ONLY writes no matches and Z_RLE only matches at
    // distance one.
    const png_peer::Encoding encodings[] = {
        {PNG_FILTER_NONE, 0, Z_DEFAULT_STRATEGY, "none, level 0"},
        {PNG_FILTER_SUB, 1, Z_DEFAULT_STRATEGY, "sub, level 1"},
        {PNG_FILTER_UP, 9, Z_DEFAULT_STRATEGY, "up, level 9"},
        {PNG_FILTER_AVG, 6, Z_FIXED, "average, fixed codes"},
        {PNG_FILTER_PAETH, 6, Z_HUFFMAN_ONLY, "paeth, Huffman only"},
        {PNG_ALL_FILTERS, 6, Z_RLE, "all filters, RLE"},
        {PNG_ALL_FILTERS, 9, Z_DEFAULT_STRATEGY, "all filters, level 9"},
    };
    const int colour_types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                PNG_COLOR_TYPE_RGB_ALPHA};
    for (int colour_type : colour_types) {
        for (int depth : {8, 16}) {
            for (const auto& encoding : encodings) {
                SCOPED_TRACE("colour type " + std::to_string(colour_type) + ", depth " + std::to_string(depth) +
                             ", " + encoding.name);
                // An image of 9 by 7 is small enough to decode each of its 63 pixels separately
                // for all 4 * 2 * 7 = 56 combinations.
                auto image = png_peer::pattern_image(9, 7, colour_type, depth);
                Bytes file = png_peer::write_png(image, encoding);
                auto expected = png_peer::libpng_rgba(file);
                auto parsed = png::parse_chunks(file);
                ASSERT_TRUE(parsed) << parsed.error();
                for (std::uint32_t y = 0; y < image.height; ++y) {
                    for (std::uint32_t x = 0; x < image.width; ++x) {
                        auto pixel = png::decode_pixels(*parsed, x, y);
                        ASSERT_TRUE(pixel) << pixel.error();
                        // The position lies inside the image, so an empty optional is a failure
                        // too, and it must be ruled out before the double dereference below.
                        ASSERT_TRUE(pixel->has_value());
                        ASSERT_EQ(**pixel, expected[y * image.width + x]) << "at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(PngReader, LargeImageBeyondOneDeflateWindow) {
    // The filtered rows come to 200 * (1 + 300 * 4) = 240200 bytes, several times the 32768 bytes
    // a DEFLATE match can reach back. The positions below are the four corners and one in the
    // middle.
    auto image = png_peer::pattern_image(300, 200, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    Bytes file = png_peer::write_png(image, {PNG_ALL_FILTERS, 9, Z_DEFAULT_STRATEGY, "level 9"});
    auto expected = png_peer::libpng_rgba(file);
    auto parsed = png::parse_chunks(file);
    ASSERT_TRUE(parsed);
    // The element type is deduced from the first entry alone, so that one has to name std::pair
    // and the others can be bare braces.
    for (auto [x, y] : {std::pair{0u, 0u}, {299u, 0u}, {150u, 100u}, {0u, 199u}, {299u, 199u}}) {
        EXPECT_EQ(png::decode_pixels(*parsed, x, y).value(), expected[y * 300 + x]);
    }
}

TEST(PngReader, SamplesMapToRgba) {
    struct Case { int depth; int colour; Bytes row; std::uint32_t pixel; };
    // Each row is filter byte 0 and one pixel. Red ends up in the lowest byte and alpha in the
    // highest, so 10 20 30 40 packs to 0x40302010. A 16-bit sample keeps its high byte without
    // rounding: 0x12ff gives 0x12, where scaling would give 0x13. Gray is copied to all three
    // colours, and a missing alpha becomes 0xff.
    const Case cases[] = {
        {8, 6, {0, 0x10, 0x20, 0x30, 0x40}, 0x40302010u},
        {16, 2, {0, 0x12, 0xff, 0x56, 0x00, 0x9a, 0x77}, 0xff9a5612u},
        {8, 4, {0, 0x80, 0x40}, 0x40808080u},
        {16, 0, {0, 0xab, 0x01}, 0xffababab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(pixel_of(file_with_rows(1, 1, c.depth, c.colour, c.row), 0, 0).value(), c.pixel);
    }
}

TEST(PngReader, PositionsOutsideTheImageInflateNothing) {
    // The image data is garbage: a position outside answers none before inflating.
    Bytes file = concat({png_peer::signature(), png_peer::ihdr(4, 3, 8, 2), png_peer::chunk("IDAT", {1, 2, 7})});
    EXPECT_EQ(pixel_of(file, 4, 0).value(), std::nullopt);
    EXPECT_EQ(pixel_of(file, 0, 3).value(), std::nullopt);
    // The last pixel inside does start the inflater. It skips 1 and 2 as the zlib header and reads
    // 7, binary 111, as a final block of type 3.
    EXPECT_EQ(error_of(file, 3, 2), "bad deflate block type");
    // With no rows and no columns even 0,0 is outside, so the missing IDAT is not reported.
    Bytes empty = concat({png_peer::signature(), png_peer::ihdr(0, 0, 8, 2), png_peer::chunk("IEND", {})});
    EXPECT_EQ(pixel_of(empty, 0, 0).value(), std::nullopt);
}

TEST(PngReader, RefusedFiles) {
    auto image = png_peer::pattern_image(2, 2, PNG_COLOR_TYPE_GRAY, 8);
    // The samples are palette indexes, one byte each, into the two colours that write_png sets.
    Bytes palette_file = png_peer::write_png({2, 2, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 1, 0}},
                                             {PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY, ""});
    // Two 4-bit pixels share a byte, so each row of this image is a single byte.
    Bytes four_bit = png_peer::write_png({2, 2, PNG_COLOR_TYPE_GRAY, 4, false, {0x12, 0x34}},
                                         {PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY, ""});
    auto interlaced_image = png_peer::pattern_image(5, 5, PNG_COLOR_TYPE_RGB, 16);
    interlaced_image.interlaced = true;
    Bytes interlaced = png_peer::write_png(interlaced_image, {PNG_FILTER_NONE, 6, Z_DEFAULT_STRATEGY, ""});
    const Bytes sig = png_peer::signature();

    struct Case { std::string name; Bytes file; std::string error; };
    // Each file is broken in one respect. Four bytes after the signature are too few for a chunk
    // and count as no IHDR, while the truncated case announces 256 bytes of IDAT and brings one.
    // The short IHDR has 12 bytes instead of 13. One byte of IDAT is less than a zlib header; two
    // bytes are a header with nothing behind it. The last case brings 2 of the 6 bytes that its
    // rows need.
    const Case cases[] = {
        {"short", {0x89, 0x50}, "not a PNG"},
        {"wrong signature", concat({{0x88}, Bytes(sig.begin() + 1, sig.end()), png_peer::ihdr(1, 1, 8, 0)}), "not a PNG"},
        {"signature only", concat({sig, {0, 0, 0, 0}}), "no IHDR"},
        {"no IHDR", concat({sig, png_peer::chunk("IEND", {})}), "no IHDR"},
        {"truncated", concat({sig, png_peer::ihdr(1, 1, 8, 0), {0, 0, 1, 0, 'I', 'D', 'A', 'T', 1}}), "truncated PNG chunk"},
        {"short IHDR", concat({sig, png_peer::chunk("IHDR", Bytes(12, 0))}), "short IHDR"},
        {"palette", palette_file, "PNG color type 3"},
        {"4-bit", four_bit, "PNG bit depth 4"},
        {"interlaced", interlaced, "interlaced PNG"},
        {"one byte of data", concat({sig, png_peer::ihdr(1, 1, 8, 0), png_peer::chunk("IDAT", {0x78})}), "empty IDAT"},
        {"zlib header only", concat({sig, png_peer::ihdr(1, 1, 8, 0), png_peer::chunk("IDAT", {0x78, 0x9c})}), "deflate data ran out"},
        {"filter 5", file_with_rows(2, 2, 8, 0, {5, 1, 2, 0, 3, 4}), "PNG filter 5"},
        {"short data", file_with_rows(2, 2, 8, 0, {0, 1}), "short image data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of(c.file, 0, 0), c.error);
    }
    // A bad filter below the requested row goes unnoticed.
    EXPECT_EQ(pixel_of(file_with_rows(2, 2, 8, 0, {0, 1, 2, 5, 3, 4}), 1, 0).value(), 0xff020202u);
}

TEST(PngReader, UncheckedPartsAreIgnored) {
    const Bytes rows{0, 7, 8};
    Bytes stream = png_peer::zlib_stream(rows);
    stream.back() ^= 0xff; // Adler-32
    stream[0] = 0;         // zlib header
    // The stream is split after three bytes, the zlib header and one byte of DEFLATE data, so the
    // reader has to join the IDAT chunks before it inflates. The first two chunks carry wrong
    // CRCs.
    Bytes file = concat({png_peer::signature(), png_peer::ihdr(2, 1, 8, 0),
                         png_peer::chunk("tEXt", {'a', 0, 'b'}, false),
                         png_peer::chunk("IDAT", Bytes(stream.begin(), stream.begin() + 3), false),
                         png_peer::chunk("IDAT", Bytes(stream.begin() + 3, stream.end()))});
    EXPECT_EQ(pixel_of(file, 1, 0).value(), 0xff080808u);            // no IEND
    // The chunk's data is still complete, unlike in the truncated case of RefusedFiles, so the
    // pixel can be read.
    file.resize(file.size() - 2);                                    // cut inside the last CRC
    EXPECT_EQ(pixel_of(file, 1, 0).value(), 0xff080808u);
    // IDAT before IHDR, and a later IHDR replaces an earlier one.
    Bytes reordered = concat({png_peer::signature(), png_peer::chunk("IDAT", png_peer::zlib_stream(rows)),
                              png_peer::ihdr(9, 9, 8, 2), png_peer::ihdr(2, 1, 8, 0), png_peer::chunk("IEND", {})});
    EXPECT_EQ(pixel_of(reordered, 0, 0).value(), 0xff070707u);
}

TEST(Inflate, MatchesZlibAtEveryLevelAndStrategy) {
    Bytes data;
    std::uint32_t state = 1;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        // Of every 1000 bytes 600 repeat an 11-byte text, which gives matches, and 400 are
        // pseudo-random, which gives literals. The fixed starting state makes the data the same on
        // each run.
        data.push_back(i % 1000 < 600 ? static_cast<std::uint8_t>("automation "[i % 11]) : static_cast<std::uint8_t>(state >> 16));
    }
    struct Setting { int level; int strategy; std::string name; };
    const Setting settings[] = {{0, Z_DEFAULT_STRATEGY, "level 0"}, {1, Z_DEFAULT_STRATEGY, "level 1"},
                                {9, Z_DEFAULT_STRATEGY, "level 9"}, {6, Z_FIXED, "fixed"},
                                {6, Z_HUFFMAN_ONLY, "Huffman only"}, {6, Z_RLE, "RLE"}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        Bytes stream = png_peer::deflate_raw(data, setting.level, setting.strategy);
        EXPECT_EQ(png::inflate(stream, data.size()).value(), data);
        // The size asked for is a point to stop after, not an exact cut: the output may be longer,
        // but it must agree with the data as far as it goes.
        auto prefix = png::inflate(stream, 1000).value();
        ASSERT_GE(prefix.size(), 1000u);
        EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), data.begin()));
        // Asking for more than the stream holds answers what it produced.
        EXPECT_EQ(png::inflate(stream, data.size() + 10).value(), data);
    }
}

TEST(Inflate, MalformedStreams) {
    struct Case { std::string name; Bytes stream; std::string error; };
    // Bits are read from the lowest up. In the last case 0x03 opens a final block with fixed
    // codes; the next seven bits, 0000001, mean length 3 and the five zeros after them distance 1,
    // with no output yet to copy from.
    const Case cases[] = {
        {"empty", {}, "deflate data ran out"},
        {"block type 3", {0x07}, "bad deflate block type"},
        {"stored header cut", {0x01, 0x05, 0x00}, "short stored block"},
        {"stored data cut", {0x01, 0x05, 0x00, 0xfa, 0xff, 'a', 'b'}, "short stored block"},
        // Dynamic block: HLIT 0, HDIST 0, HCLEN 0 (4 lengths: symbol 16 gets length 1, 17 length 1,
        // 18 length 1, 0 length 0), then the first code-length symbol is 16.
        {"repeat first", {0x05, 0x00, 0x12, 0x00}, "repeat with no previous length"},
        {"distance before start", {0x03, 0x02}, "distance before the start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = png::inflate(c.stream, 100);
        // Stops here on success, since an expected that holds a value has no error to read below.
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), c.error);
    }
    // A stored block whose NLEN is no complement of LEN is read by its LEN.
    EXPECT_EQ(png::inflate(Bytes{0x01, 0x02, 0x00, 0x00, 0x00, 'o', 'k'}, 2).value(), (Bytes{'o', 'k'}));
}

} // namespace
