/*
 * Builds test files and streams with libpng and zlib, and decodes files with libpng to get the
 * pixels a reader should find. An image from pattern_image goes through write_png, and libpng_rgba
 * turns the resulting bytes into packed pixels. Files that libpng would not write are put together
 * from signature, ihdr and chunk, with zlib_stream for the image data. libpng reads and writes
 * memory through the callbacks here, and its errors arrive by longjmp and leave as exceptions.
 */
#include "png_writer.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace png_peer {

namespace {

// RGBA takes the default, and so would a palette image, although that has one sample per pixel;
// the palette image in the tests therefore lists its samples by hand.
int channel_count(int colour_type) {
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
    }
}

// The io pointer is the vector that write_png registered. libpng delivers the file in pieces and
// in order, so appending is enough.
void append_to(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The reading position of one libpng_rgba call. The file is borrowed and has to outlive the read
// struct; offset is the next unread byte and never passes the end.
struct Reading {
    const Bytes* file;
    std::size_t offset;
};

void read_from(png_structp png, png_bytep data, png_size_t length) {
    auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in libpng_rgba, so a short file never
    // reaches the copy.
    if (reading->offset + length > reading->file->size()) png_error(png, "read past the end");
    std::copy_n(reading->file->begin() + static_cast<std::ptrdiff_t>(reading->offset), length, data);
    reading->offset += length;
}

void append_be32(Bytes& out, std::uint32_t value) {
    // The highest byte goes first, so 9 becomes 0, 0, 0, 9. The shift must be signed, or the loop
    // would not end.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

Image pattern_image(std::uint32_t width, std::uint32_t height, int colour_type, int bit_depth) {
    Image image{width, height, colour_type, bit_depth, false, {}};
    // Counts bytes, not samples: 9 by 7 RGB at 16 bits takes 9 * 7 * 3 * 2 = 378. The depth has to
    // be 8 or 16, as a smaller one divides to 0.
    const std::size_t samples = std::size_t{width} * height * channel_count(colour_type) * (bit_depth / 8);
    std::uint32_t state = 0x9e3779b9u ^ (width * 31 + height * 7 + colour_type * 3 + bit_depth);
    for (std::size_t i = 0; i < samples; ++i) {
        // Smooth gradients with some noise, so that every filter is useful somewhere.
        state = state * 1664525u + 1013904223u;
        // Noise falls on the first 5 of every 15 bytes. It comes from the top bits of the state,
        // because the low bits of such a generator repeat after a few steps.
        std::uint8_t noise = (i / 5) % 3 == 0 ? static_cast<std::uint8_t>(state >> 24) : 0;
        // The sum wraps at 256. Byte 20 has no noise and gets 20 * 3 + 1 * 11 = 71.
        image.samples.push_back(static_cast<std::uint8_t>(i * 3 + (i / 17) * 11 + noise));
    }
    return image;
}

Bytes write_png(const Image& image, const Encoding& encoding) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first. An error in a later libpng call comes back here with another
    // value, and the struct is freed before the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the image");
    }
    png_set_write_fn(png, &out, append_to, nullptr);
    png_set_IHDR(png, info, image.width, image.height, image.bit_depth, image.colour_type,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (image.colour_type == PNG_COLOR_TYPE_PALETTE) {
        // libpng refuses to write a palette image without a PLTE. Two entries allow the indexes 0
        // and 1.
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, encoding.filter);
    png_set_compression_level(png, encoding.level);
    png_set_compression_strategy(png, encoding.strategy);
    png_write_info(png, info);
    // libpng's own figure also holds for packed samples: two 4-bit pixels give a row of 1 byte.
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        rows.push_back(const_cast<png_bytep>(image.samples.data() + y * row_bytes));
    }
    // Takes all rows at once, which lets libpng make the passes of an interlaced image by itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint32_t> libpng_rgba(const Bytes& file) {
    Reading reading{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng could not read the image");
    }
    png_set_read_fn(png, &reading, read_from);
    png_read_info(png, info);
    // These requests must stand between png_read_info and png_read_update_info. Together they
    // bring gray, gray with alpha and RGB to four bytes a pixel, the size that the buffer below
    // counts on; the added 0xff goes only to images without alpha.
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const auto width = png_get_image_width(png, info);
    const auto height = png_get_image_height(png, info);
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    std::vector<png_bytep> rows;
    for (std::uint32_t y = 0; y < height; ++y) rows.push_back(pixels.data() + std::size_t{y} * width * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::vector<std::uint32_t> packed;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Bytes are promoted to int, where 0xff shifted by 24 does not fit, so alpha is widened
        // first. 10 20 30 40 packs to 0x40302010.
        packed.push_back(pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16 | std::uint32_t{pixels[i + 3]} << 24);
    }
    return packed;
}

Bytes deflate_raw(const Bytes& data, int level, int strategy) {
    z_stream stream{};
    // Negative window bits ask for a raw stream with no zlib header or checksum, here with a
    // window of 2 to the 15th bytes.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) throw std::runtime_error("deflateInit2");
    // The buffer holds the worst case, so a single call with Z_FINISH can complete the stream; any
    // other result throws.
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes chunk(const std::string& type, const Bytes& data, bool good_crc) {
    Bytes out;
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length. Four characters are read whatever
    // the string holds, so a type must have four.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    append_be32(out, static_cast<std::uint32_t>(good_crc ? crc : ~crc));
    return out;
}

Bytes ihdr(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type, int interlace) {
    Bytes data;
    append_be32(data, width);
    append_be32(data, height);
    // Completes the 13 bytes of an IHDR. The values are not checked, so a test can ask for an
    // image of 0 by 0.
    data.insert(data.end(), {static_cast<std::uint8_t>(bit_depth), static_cast<std::uint8_t>(colour_type), 0, 0,
                             static_cast<std::uint8_t>(interlace)});
    return chunk("IHDR", data);
}

Bytes signature() { return {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a}; }

Bytes zlib_stream(const Bytes& data) {
    Bytes out(compressBound(data.size()));
    // compress2 takes the capacity in size and leaves the length written there, which the resize
    // needs.
    uLongf size = out.size();
    if (compress2(out.data(), &size, data.data(), data.size(), 6) != Z_OK) throw std::runtime_error("compress2");
    out.resize(size);
    return out;
}

} // namespace png_peer
