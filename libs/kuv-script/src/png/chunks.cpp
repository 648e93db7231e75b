/*
 * Walks the chunks of a PNG held in memory, gathering the image data and the header fields needed
 * to interpret it. The data is returned still compressed. The header is judged only after the
 * walk, so a truncated chunk is reported before an unsupported format.
 */
#include <kuv/script/png.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace kuv::script::png {

namespace {

constexpr std::array<std::uint8_t, 8> signature{0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};

// The caller must ensure that four bytes exist from at onwards. Bytes 00 00 01 02 give 258.
std::uint32_t big_endian(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
    std::uint8_t interlace = 0;
};

} // namespace

std::expected<ParsedPng, std::string> parse_chunks(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        return std::unexpected(std::string("not a PNG"));
    }
    // Eight signature bytes plus the eight of the first chunk's length and type.
    if (bytes.size() < 16) return std::unexpected(std::string("no IHDR"));

    ParsedPng image;
    std::optional<Header> header;
    for (std::uint64_t at = 8;;) {
        // Held in 64 bits so that adding a length near the 32-bit maximum cannot wrap in the
        // bounds check.
        const std::uint64_t length = big_endian(bytes, at);
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        if (at + 8 + length > bytes.size()) return std::unexpected(std::string("truncated PNG chunk"));
        auto data = bytes.subspan(at + 8, length);
        if (type == "IHDR") {
            if (length < 13) return std::unexpected(std::string("short IHDR"));
            header = Header{big_endian(data, 0), big_endian(data, 4), data[8], data[9], data[12]};
        } else if (type == "IDAT") {
            // Image data may be split over several chunks; the pieces are joined in file order.
            image.data.insert(image.data.end(), data.begin(), data.end());
        } else if (type == "IEND") {
            break;
        }
        // A chunk cut inside its CRC, or too little left for another chunk
        // header, ends the walk as IEND would.
        if (at + length + 20 > bytes.size()) break;
        // Twelve is length, type and CRC at four bytes each. The 20 above adds the next chunk's
        // eight-byte header.
        at += length + 12;
    }

    if (!header) return std::unexpected(std::string("no IHDR"));
    if (header->interlace != 0) return std::unexpected(std::string("interlaced PNG"));
    switch (header->colour_type) {
    case 0: image.channels = 1; break;
    case 2: image.channels = 3; break;
    case 4: image.channels = 2; break;
    case 6: image.channels = 4; break;
    default: return std::unexpected(fmt::format("PNG color type {}", header->colour_type));
    }
    if (header->bit_depth != 8 && header->bit_depth != 16) {
        return std::unexpected(fmt::format("PNG bit depth {}", header->bit_depth));
    }
    // Gives 1 or 2, as only depths 8 and 16 get here.
    image.bytes_per_sample = header->bit_depth / 8u;
    image.width = header->width;
    image.height = header->height;
    return image;
}

} // namespace kuv::script::png
