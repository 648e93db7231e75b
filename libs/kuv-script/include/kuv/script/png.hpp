// A small PNG reader for reading one pixel of a window capture: not
// interlaced, greyscale, greyscale with alpha, RGB or RGBA, 8 or 16 bits per
// sample. It inflates only as far as the row of the wanted pixel and checks
// no CRC or Adler-32 value.
//
//   auto image = kuv::script::png::parse_chunks(bytes);
//   auto pixel = kuv::script::png::decode_pixels(*image, x, y);
//   // *pixel: none outside the image, else red | green << 8 | blue << 16 | alpha << 24
//
// Capture bytes are outside input: dimensions whose row or wanted size would
// overflow are refused ("PNG image too large"), row buffers are made only after
// inflating (so real data bounds their size), and no more output is reserved
// than the stream could yield (1032 bytes per input byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuv::script::png {

struct ParsedPng {
    std::vector<std::uint8_t> data; // every IDAT chunk's data, in file order
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    unsigned channels = 0;         // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
    unsigned bytes_per_sample = 0; // 1 or 2
};

std::expected<ParsedPng, std::string> parse_chunks(std::span<const std::uint8_t> bytes);

// The pixel at column x, row y, packed with red in the lowest byte; none when
// the position lies outside the image. A 16-bit sample gives its high byte.
std::expected<std::optional<std::uint32_t>, std::string> decode_pixels(const ParsedPng& image, std::uint64_t x,
                                                                       std::uint64_t y);

// Inflates a raw DEFLATE stream until the output holds at least `wanted`
// bytes or the final block ends.
std::expected<std::vector<std::uint8_t>, std::string> inflate(std::span<const std::uint8_t> stream,
                                                              std::size_t wanted);

} // namespace kuv::script::png
