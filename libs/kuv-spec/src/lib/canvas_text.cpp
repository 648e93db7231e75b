/*
 * Writes numbers, points and paths as the texts that travel beside records, and hashes the same
 * geometry into cache keys. The geometry texts round each coordinate to six decimals through
 * geometry_number_text, which hands huge and non-finite values to plain_number_text. The keys hash
 * the unrounded doubles, so two geometries with the same text can still have different keys.
 */
#include "canvas_geometry.hpp"
#include <kuv/base/fnv1a.hpp>

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace kuv::canvas {

std::string plain_number_text(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The shortest digits that read back as the value, as "d.ddde±x"; the
    // fixed form of the standard library would write large values' exact digits.
    char buffer[32];
    // The longest shortest-form double takes 24 characters, as in "-1.2345678901234567e-308", so
    // the buffer cannot run out and the error code is not read.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, end);
    const auto e = scientific.find('e');
    int exponent = 0;
    // from_chars rejects a plus sign, so the one in "e+20" is stepped over.
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), end, exponent);

    std::string text;
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (c == '-') text += c;
        else if (c != '.') digits += c;
    }
    // 1234.5 arrives as 1.2345e+03: the digits are 12345 and point is 4, giving "1234.5". 0.00012
    // has point -3, so three zeros follow "0.". 1e20 has point 21 and one digit, so twenty zeros
    // are appended.
    const long point = exponent + 1L;  // digits before the decimal point
    const auto length = static_cast<long>(digits.size());
    if (point <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-point), '0');
        text += digits;
    } else if (point >= length) {
        text += digits;
        text.append(static_cast<std::size_t>(point - length), '0');
    } else {
        text.append(digits, 0, static_cast<std::size_t>(point));
        text += '.';
        text.append(digits, static_cast<std::size_t>(point));
    }
    return text;
}

std::string geometry_number_text(double value) {
    const double millionths = std::round(value * 1e6);
    // Below 9e15, which is under 2^53, the count of millionths is an exact integer in a double and
    // fits the cast. Infinity also leaves here, through the magnitude test.
    if (std::isnan(millionths) || std::fabs(millionths) >= 9e15) return plain_number_text(value);
    const auto scaled = static_cast<std::int64_t>(millionths);
    const std::uint64_t magnitude = scaled < 0 ? static_cast<std::uint64_t>(-scaled) : static_cast<std::uint64_t>(scaled);
    // The sign comes from the rounded integer, so a tiny negative such as -0.0000001 becomes "0",
    // not "-0".
    std::string text = scaled < 0 ? "-" : "";
    text += std::to_string(magnitude / 1'000'000);
    if (const std::uint64_t fraction = magnitude % 1'000'000; fraction != 0) {
        // The padding keeps leading zeros: 1.05 has the fraction 50000, which becomes "050000" and
        // then "05". Without it the result would read 1.5.
        std::string digits = fmt::format("{:06}", fraction);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += '.';
        text += digits;
    }
    return text;
}

namespace detail {

namespace {

class GeometryHash {
public:
    void add_byte(std::uint8_t byte) { m_hash.add(byte); }
    void add(double value) {
        // Equal numbers hash alike: -0 is 0.
        const auto bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
        // Bytes are taken by shifting, so the order does not depend on the machine's byte order.
        for (int shift = 0; shift < 64; shift += 8) add_byte(static_cast<std::uint8_t>(bits >> shift));
    }
    void add(Point point) {
        add(point.x);
        add(point.y);
    }
    double key() const {
        // A double holds integers of up to 53 bits exactly, so the masked key survives the
        // conversion unchanged.
        const std::uint64_t key = m_hash.value() & ((std::uint64_t{1} << 53) - 1);
        return static_cast<double>(key == 0 ? 1 : key);
    }

private:
    kuv::Fnv1a m_hash;
};

// Kinds hash apart, so a renderer's cache never mistakes a polygon for a path.
constexpr std::uint8_t polygon_geometry = 5;
constexpr std::uint8_t path_geometry = 6;

} // namespace

std::string points_text(std::span<const Point> points) {
    std::string text;
    for (const auto& point : points) {
        if (!text.empty()) text += ' ';
        text += geometry_number_text(point.x);
        text += ',';
        text += geometry_number_text(point.y);
    }
    return text;
}

std::string path_text(std::span<const PathElement> elements) {
    // The order must match the alternatives of PathElement, since the variant index picks the
    // letter.
    static constexpr std::string_view letters = "MLQCZ";  // by element kind
    std::string text;
    for (const auto& element : elements) {
        if (!text.empty()) text += ' ';
        text += letters[element.index()];
        for_each_point(element, [&](Point point) {
            text += ' ';
            text += geometry_number_text(point.x);
            text += ' ';
            text += geometry_number_text(point.y);
        });
    }
    return text;
}

double geometry_key(std::span<const Point> points) {
    GeometryHash hash;
    hash.add_byte(polygon_geometry);
    for (const auto& point : points) hash.add(point);
    return hash.key();
}

double geometry_key(const Path& path) {
    GeometryHash hash;
    hash.add_byte(path_geometry);
    for (const auto& element : path.elements) {
        // The kind goes in before the points, so two lines and one quadratic curve through the
        // same points get different keys.
        hash.add_byte(static_cast<std::uint8_t>(element.index()));
        for_each_point(element, [&](Point point) { hash.add(point); });
    }
    // The fill rule is part of the key but not of path_text; the encoder sends it as an operand.
    hash.add_byte(path.even_odd ? 1 : 0);
    return hash.key();
}

} // namespace detail

} // namespace kuv::canvas
