// Test peers for the PNG reader: libpng writes images with a chosen filter
// and zlib setting and decodes them again; zlib writes raw DEFLATE streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_peer {

using Bytes = std::vector<std::uint8_t>;

struct Encoding {
    int filter;   // one PNG_FILTER_* mask
    int level;    // zlib level
    int strategy; // Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE
    std::string name;
};

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colour_type = 0;
    int bit_depth = 8;
    bool interlaced = false;
    Bytes samples; // rows of width × channels samples, big-endian for 16 bits
};

// An image whose samples follow a pattern that exercises every filter.
Image pattern_image(std::uint32_t width, std::uint32_t height, int colour_type, int bit_depth);

Bytes write_png(const Image& image, const Encoding& encoding);

// Every pixel as libpng decodes it to 8-bit RGBA (16-bit samples stripped to
// their high byte), packed like the reader's pixels.
std::vector<std::uint32_t> libpng_rgba(const Bytes& file);

Bytes deflate_raw(const Bytes& data, int level, int strategy);

// A PNG file assembled chunk by chunk, CRCs computed unless broken on purpose.
Bytes chunk(const std::string& type, const Bytes& data, bool good_crc = true);
Bytes ihdr(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type, int interlace = 0);
Bytes signature();
Bytes zlib_stream(const Bytes& data);

} // namespace png_peer
