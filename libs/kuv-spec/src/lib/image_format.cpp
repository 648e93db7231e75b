/*
 * Tells an image's format from its leading bytes alone. One bounds-checked comparison serves each
 * signature, and the first match wins.
 */
#include <kuv/spec/image_format.hpp>

#include <algorithm>
#include <array>
#include <string_view>

namespace kuv {

namespace {

// Too short an input is a plain mismatch. Bytes are compared as unsigned, since a signature char
// such as 0x89 is negative where char is signed.
bool has_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view signature) {
    if (bytes.size() < offset + signature.size()) return false;
    return std::equal(signature.begin(), signature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

constexpr std::array<std::string_view, 4> heif_brands{"mif1", "msf1", "heic", "heix"};

} // namespace

// The order matters: short inputs are decided before longer signatures are
// looked at, so two bytes "BM" are a BMP but three other bytes are nothing.
std::uint8_t ImageFormat::sniff(std::span<const std::uint8_t> bytes) {
    if (has_at(bytes, 0, "\x89PNG\r\n\x1a\n")) return png;
    // Only an input of exactly two bytes can match here.
    if (bytes.size() < 3) return bytes.size() == 2 && has_at(bytes, 0, "BM") ? bmp : unknown;
    if (has_at(bytes, 0, "\xFF\xD8\xFF")) return jpeg;
    if (has_at(bytes, 0, "GIF87a") || has_at(bytes, 0, "GIF89a")) return gif;
    if (has_at(bytes, 0, "BM")) return bmp;
    if (bytes.size() < 4) return unknown;
    // These signatures contain a zero byte, so the length is given; a view made from the bare
    // literal would stop at it.
    if (has_at(bytes, 0, std::string_view("II*\0", 4)) || has_at(bytes, 0, std::string_view("MM\0*", 4))) return tiff;
    if (has_at(bytes, 0, "RIFF") && has_at(bytes, 8, "WEBP")) return webp;
    // The brand fills bytes 8 to 11, hence the minimum of 12.
    if (bytes.size() < 12) return unknown;
    if (has_at(bytes, 4, "ftyp") &&
        std::ranges::any_of(heif_brands, [&](std::string_view brand) { return has_at(bytes, 8, brand); }))
        return heif;
    return unknown;
}

} // namespace kuv
