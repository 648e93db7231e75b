/*
 * Finds the colour of one pixel of a parsed PNG. It inflates just the rows down to the one asked
 * for, reverses their filters from the top, since a row can depend on the one above, and packs the
 * pixel's samples into 32 bits. A position outside the image gives an empty optional, while
 * damaged or oversized data gives an error text.
 */
#include <kuv/script/png.hpp>

#include <fmt/format.h>

#include <cstdlib>
#include <utility>

namespace kuv::script::png {

namespace {

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. The sums need int, as
// they can leave the byte range. For a = 10, b = 20, c = 12, p is 18 and the differences are 8, 2
// and 6, so b wins.
std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Reverses filter method 0 on one row in place, given the row above.
std::expected<void, std::string> unfilter(std::uint8_t filter, std::span<std::uint8_t> row,
                                          std::span<const std::uint8_t> above, std::size_t bpp) {
    if (filter > 4) return std::unexpected(fmt::format("PNG filter {}", filter));
    for (std::size_t i = 0; i < row.size(); ++i) {
        // The row is rewritten from left to right, so this is the already restored byte one pixel
        // back. Left of the first pixel counts as 0.
        const std::uint8_t a = i >= bpp ? row[i - bpp] : 0;
        const std::uint8_t b = above[i];
        const std::uint8_t c = i >= bpp ? above[i - bpp] : 0;
        std::uint8_t prediction = 0;
        switch (filter) {
        case 1: prediction = a; break;
        case 2: prediction = b; break;
        case 3: prediction = static_cast<std::uint8_t>((a + b) / 2); break;
        case 4: prediction = paeth(a, b, c); break;
        default: break;
        }
        // The cast wraps modulo 256, as the filters require: 250 + 10 gives 4.
        row[i] = static_cast<std::uint8_t>(row[i] + prediction);
    }
    return {};
}

std::uint32_t pixel_rgba(std::span<const std::uint8_t> pixel, unsigned channels, unsigned sample_size) {
    // Takes the first byte of a sample; for 16-bit samples that is the high one, as PNG stores
    // them big-endian.
    auto sample = [&](unsigned k) { return std::uint32_t{pixel[k * sample_size]}; };
    std::uint32_t red = sample(0);
    std::uint32_t green = red;
    std::uint32_t blue = red;
    std::uint32_t alpha = 255;
    if (channels >= 3) {
        green = sample(1);
        blue = sample(2);
    }
    // With two channels the second is alpha, and green and blue keep the grey value.
    if (channels == 2) alpha = sample(1);
    if (channels == 4) alpha = sample(3);
    return red | green << 8 | blue << 16 | alpha << 24;
}

} // namespace

std::expected<std::optional<std::uint32_t>, std::string> decode_pixels(const ParsedPng& image, std::uint64_t x,
                                                                       std::uint64_t y) {
    if (x >= image.width || y >= image.height) return std::optional<std::uint32_t>{};
    if (image.data.size() <= 1) return std::unexpected(std::string("empty IDAT"));

    const std::uint64_t bpp = std::uint64_t{image.channels} * image.bytes_per_sample;
    std::uint64_t row_size = 0;
    std::uint64_t wanted = 0;
    // Each row has a filter byte in front. Width 10 with 3 bytes per pixel and y = 2 needs 3 * 31
    // = 93 bytes.
    if (__builtin_mul_overflow(image.width, bpp, &row_size) ||
        __builtin_mul_overflow(y + 1, row_size + 1, &wanted) || wanted > SIZE_MAX) {
        return std::unexpected(std::string("PNG image too large"));
    }

    // Skips the two-byte zlib header; the size check above keeps the subspan in range.
    auto inflated = inflate(std::span(image.data).subspan(2), static_cast<std::size_t>(wanted));
    if (!inflated) return std::unexpected(inflated.error());
    if (inflated->size() < wanted) return std::unexpected(std::string("short image data"));

    // Row buffers are made only now, so their size is bounded by data that
    // was really inflated.
    std::vector<std::uint8_t> above(row_size, 0);
    std::vector<std::uint8_t> row(row_size, 0);
    const std::size_t stride = row_size + 1;
    for (std::uint64_t r = 0; r <= y; ++r) {
        const std::uint8_t* start = inflated->data() + r * stride;
        std::copy(start + 1, start + stride, row.begin());
        if (auto done = unfilter(*start, row, above, bpp); !done) return std::unexpected(done.error());
        // The restored row becomes the one above for the next pass, so after the loop above holds
        // row y.
        std::swap(row, above);
    }
    return pixel_rgba(std::span(above).subspan(x * bpp, bpp), image.channels, image.bytes_per_sample);
}

} // namespace kuv::script::png
